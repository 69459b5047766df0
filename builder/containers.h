// Boxes, notebooks and tabs, and the settings of a container right after its Begin.
#pragma once

#include "builder/simple_widget.h"

SimpleWidget* BeginSimpleBox(const char* name);
void EndSimpleBox();
SimpleWidget* BeginNotebook(const char* name);
void EndNotebook();
SimpleWidget* BeginNotebookTab(const char* name, const char* label);
void EndNotebookTab();

// These change the innermost open container only while it is also the newest record.
// A negative number or a null word leaves that value unchanged.
void SimpleContainerMargins(int x, int y);
void SimpleColumnSpacing(int n);
void SimpleRowSpacing(int n);
void SimpleContainerAlign(const char* h, const char* v);
void SimpleFramed();
void SimpleSunken();
void SimpleRaised();

// Alignment words: "l"/"left", "c"/"center", "r"/"right"; "t"/"top", "c"/"center",
// "b"/"bottom". A null or unknown word gives `current`.
int SimpleHorizontalAlign(const char* word, int current);
int SimpleVerticalAlign(const char* word, int current);

// Shared by the Ends of boxes and tables.
void SimpleFrameAllowance(SimpleWidget* container);
// Places a closed container in the innermost one: flow placement or the next cell.
void SimpleEnterContainer(SimpleWidget* closed);
// A new container record with its defaults, pending margins taken, pushed on both stacks.
SimpleWidget* SimpleBeginContainer(int kind, const char* name);
