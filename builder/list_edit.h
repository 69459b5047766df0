// The binding behind ScrolledListAdd and its siblings.
#pragma once

#include "builder/simple_widget.h"

enum class SimpleListEditMode { Append = 1, InsertBefore, InsertAfter, Delete, Replace };

struct SimpleListEdit {
    SimpleListEditMode mode = SimpleListEditMode::Append;
    SimpleWidget* trigger = nullptr;
    SimpleWidget* input = nullptr; // none when deleting
    SimpleWidget* list = nullptr;
    bool attached = false;
};

// What the trigger's callback does.
void SimpleRunListEdit(const SimpleListEdit& edit);
