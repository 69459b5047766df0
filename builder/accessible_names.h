// What a screen reader says of the realized form's widgets, from where the form places its
// labels: a list, text field or option menu is named by its own label, else by the label left
// of it in its table row, else (a text field shown for a menu item) by that item, else by the
// label of the widget above it in its table column; a label right of a button or toggle in its
// row describes that button. Labels that name or describe nothing relate to nothing.
#pragma once

// Runs once every widget of the form exists.
void SimpleNameWidgets();
