#pragma once
// DefaultsWriteGathering: gathers the defaults writes of one step (a launch step in which several parts
// of a component synchronize the same defaults in turn) into one write per file. While one lives,
// NSUserDefaults::synchronize() writes nothing and answers YES, keeping its changes pending; when the
// last one ends, every file synchronized meanwhile is written once (as synchronize() writes it, a
// failure logged). A process killed before that loses the step's changes, as it would have lost those
// not yet synchronized. Scopes nest; any thread, though a step is meant to be one thread's.

class DefaultsWriteGathering {
public:
    DefaultsWriteGathering();
    ~DefaultsWriteGathering();
    DefaultsWriteGathering(const DefaultsWriteGathering&) = delete;
    DefaultsWriteGathering& operator=(const DefaultsWriteGathering&) = delete;
};
