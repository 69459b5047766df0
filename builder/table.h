// Tables: cells, the per-column settings and the layout done when a table is closed.
#pragma once

#include "builder/simple_widget.h"

SimpleWidget* BeginSimpleTable(const char* name, int columns);
void EndSimpleTable();

// These act only when the innermost open container is a table.
void SimpleCellAlign(const char* h, const char* v);
void SimpleColumnAlign(const char* h, const char* v);
void SimpleColumnWidth(int n);
void SimpleColumnExtraWidth(int n);
void SimpleEmptyCell();
void SimpleSeparator(int height);
