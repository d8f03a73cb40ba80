/*
 * Copies and frees the singly linked timing lists of a monitor, both those held in its record and
 * the copies kept in a separate list. AddMonitorModes duplicates a whole node, so the record can
 * be released without touching the copy, and RemoveMonitorModes later finds that copy by its
 * device mask. A copy that cannot be completed is dropped whole.
 */
#include "driver/display/monitor_info.h"

#include <new>

MonitorModes* MonitorModeList;

namespace {

template <typename Node>
void FreeList(Node* head) {
    while (head != nullptr) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

// A copy of the list, or null when it is empty or memory runs out (then
// nothing of the copy is kept).
TimingNode* CopyTimingList(const TimingNode* head, bool* ok) {
    TimingNode* copy = nullptr;
    TimingNode** tail = &copy;
    for (; head != nullptr; head = head->next) {
        auto* node = new (std::nothrow) TimingNode(*head);
        if (node == nullptr) {
            FreeList(copy);
            *ok = false;
            // Null also stands for an empty source, so only the flag tells of failure; it is never
            // set back to true here, which lets one flag cover four calls.
            return nullptr;
        }
        // The copied node still points into the source list; cutting that link keeps a later
        // FreeList of a partial copy from deleting source nodes.
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    return copy;
}

}  // namespace

void FreeTimingList(TimingNode* head) {
    FreeList(head);
}

void FreeMonitorModes(MonitorModes* node) {
    if (node == nullptr) return;
    FreeList(node->established);
    FreeList(node->standard);
    FreeList(node->detailed);
    FreeList(node->shortVideo);
    delete node;
}

void ReleaseMonitorLists(MonitorInfo* info) {
    FreeList(info->detailed);
    FreeList(info->shortVideo);
    FreeMonitorModes(info->modeLists);
    info->detailed = nullptr;
    info->shortVideo = nullptr;
    info->modeLists = nullptr;
}

void ResetMonitorInfo(MonitorInfo* info) {
    if (info == nullptr) return;
    // Must come before the overwrite, which would lose the pointers to the lists.
    ReleaseMonitorLists(info);
    *info = MonitorInfo{};
}

void AddMonitorModes(MonitorModes* node, MonitorModes** listHead, DWORD deviceMask) {
    if (node == nullptr || listHead == nullptr) return;
    node->deviceMask = deviceMask;
    auto* copy = new (std::nothrow) MonitorModes{};
    if (copy == nullptr) return;
    bool ok = true;
    copy->deviceMask = deviceMask;
    copy->established = CopyTimingList(node->established, &ok);
    copy->standard = CopyTimingList(node->standard, &ok);
    copy->detailed = CopyTimingList(node->detailed, &ok);
    copy->shortVideo = CopyTimingList(node->shortVideo, &ok);
    if (!ok) {
        FreeMonitorModes(copy);
        return;
    }
    MonitorModes** tail = listHead;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = copy;
}

void RemoveMonitorModes(MonitorModes** listHead, DWORD deviceMask) {
    if (listHead == nullptr) return;
    for (MonitorModes** link = listHead; *link != nullptr; link = &(*link)->next) {
        // The link is the pointer that leads to the node, so removing the head needs no special
        // case.
        if ((*link)->deviceMask != deviceMask) continue;
        MonitorModes* found = *link;
        *link = found->next;
        FreeMonitorModes(found);
        return;
    }
}
