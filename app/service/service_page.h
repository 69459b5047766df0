// The service page ("RAVODU Service for Windows").
#pragma once

// Describes the content of the open tab and assigns its handlers.
void BuildServicePage();
// Shows the service's state, installation folder and program in the page's list.
void ShowServiceStatus();
