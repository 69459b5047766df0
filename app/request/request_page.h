// The license request page ("Request a License") with its license file section.
#pragma once

// Describes the content of the open tab and assigns its handlers.
void BuildRequestPage();
