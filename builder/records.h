// Operations every record has, and records found by name.
#pragma once

#include "builder/simple_widget.h"

// The Move, Show and Hide of a record. Paired and appended records follow their owner, so Show
// and Hide leave them alone; the forced forms are how an owner carries them along.
void SimpleMoveRecord(SimpleWidget* record, int x, int y);
void SimpleShowRecord(SimpleWidget* record);
void SimpleHideRecord(SimpleWidget* record);
void SimpleForceShow(SimpleWidget* record);
void SimpleForceHide(SimpleWidget* record);
// Shows the paired input when `current` is its item, else hides it.
void SimpleFollowChoice(SimpleWidget* record, int current);

// Notebook pages are 1-based here.
void SimpleSetPage(SimpleWidget* notebook, int page);
int SimpleGetPage(SimpleWidget* notebook);

// The first record in creation order with this name, skipping end markers, empty cells and
// bindings.
SimpleWidget* SimpleFind(const char* name);
// Show or hide the named record's label and widget directly; paired and appended inputs do
// not follow. None when the name is unknown or its kind has no toolkit widget.
SimpleWidget* SimpleShow(const char* name);
SimpleWidget* SimpleHide(const char* name);
// -1 when unknown or without toolkit widget; before realization 1 unless hidden.
int SimpleIsShown(const char* name);
void SimpleRename(SimpleWidget* record, const char* name);
