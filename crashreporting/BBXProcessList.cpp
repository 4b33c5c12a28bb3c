/*
 * Builds a snapshot of running processes, each with a pid and a strdup'd name, and publishes it
 * with an atomic exchange on the context state. The list it replaces is freed only after it is no
 * longer installed.
 */
#include "crashreporting/BBXProcessList.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/ProcessFacts.h"

namespace {

void freeList(BBXProcessList* list)
{
    if (list == nullptr) return;
    // Names come from strdup and so go back through free; the array and the list came from new.
    for (uint64_t i = 0; i < list->count; ++i) free(list->entries[i].name);
    delete[] list->entries;
    delete list;
}

}  // namespace

void BBXRunningProcessesCopy()
{
    BBXContextState* state = BBXContextStateGet();
    if (state == nullptr) return;
    const auto processes = Kernel::allProcesses();
    if (!processes || processes->empty()) return;
    auto* list = new BBXProcessList;
    list->count = processes->size();
    list->entries = new BBXProcessListEntry[processes->size()];
    for (size_t i = 0; i < processes->size(); ++i) {
        list->entries[i].pid = (*processes)[i].processID;
        list->entries[i].name = strdup((*processes)[i].name.c_str());
    }
    freeList(state->processList.exchange(list));
}

void BBXProcessListRelease(BBXContextState& state) { freeList(state.processList.exchange(nullptr)); }
