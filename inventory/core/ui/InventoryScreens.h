#pragma once
// Enters the inventory masters and document screens into the screen registry under their class names
// (the dispatcher's inventory table names them by form number). Called once from the program entry;
// tests call it before they open screens by name.
void RegisterInventoryScreens();
