#pragma once
// The unlock pass of the cloud export: before the store is serialised for the cloud, every item that reads as
// unlocked is written again as an explicit unlock flag (value 1), so that a cloud save carries what a fresh
// device would otherwise only know by rule (position 0 of each list, free tracks). Order: cars, free-drive maps
// (only those whose level flag reads unlocked), body colours, rims, decals, spoilers, side bars, front bumpers,
// rear bumpers, demolition tracks, race tracks. Other families go as they stand.
class CarsCloudExport {
public:
    // Runs the pass over the current catalogues and save store.
    static void UnlockPass();
    // Registers UnlockPass with the save store's cloud export (idempotent; called by Cars::InitializeFromDefault).
    static void Register();
};
