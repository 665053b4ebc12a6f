#pragma once
// Registers every component and data-asset type the game's content files may name.
void RegisterGameTypes();
