// How a record enters its container: flow placement in forms, boxes and tabs, cells in tables.
#pragma once

#include "builder/simple_widget.h"

#include <memory>

// A widget record whose size is known: takes the pending margins, is placed in a flow
// container, is pushed, and fills the next cell of a table.
SimpleWidget* SimpleAddWidget(std::unique_ptr<SimpleWidget> record);

// A closed container (its End has been pushed or is about to be): placed in its flow container
// or given the next cell of its table.
void SimplePlaceInFlow(SimpleWidget* container, SimpleWidget* record);
void SimpleAssignCell(SimpleWidget* table, SimpleWidget* record);

// The cell that the next widget of the table fills; appended when there is none pending.
SimpleCell& SimplePendingCell(SimpleWidget* table);

// Flow cursor moves inside a form, box or tab.
void SimpleNewColumn();
void SimpleNewRow();
