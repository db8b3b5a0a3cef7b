#pragma once

// The main window's category commands, working on the diary view.

// "&Filter By Category...", a toggle: asks for the categories when no filter
// is on, else switches the filter off.
void FilterByCategoryCommand();
// "Categories...": gives the chosen categories to the selected entries, or
// to the open entry.
void CategoriesCommand();
