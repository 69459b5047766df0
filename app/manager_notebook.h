// The license manager's notebook of four pages and the copying between them.
#pragma once

#include "builder/simple_widget.h"

// Describes the notebook "lic_notebook" and its tabs with their handlers; the server choices
// are prepared first, as both server menus are filled from them.
void BuildManagerNotebook();

// The notebook's page-change callback; newPage is 1-based and GetPage still gives the page
// being left.
void OnNotebookPageChange(SimpleWidget* notebook, int newPage);
