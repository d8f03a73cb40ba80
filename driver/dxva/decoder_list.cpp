/*
 * Keeps a linked list of decoder requests, each found by its AFP code or by the calling process.
 * Adding replaces the request of a node with the same key, or else puts a new node at the head.
 * Removing deletes the first matching node but not its request.
 */
#include "driver/dxva/decoder_list.h"

#include <new>

#include "platform/memory.h"

DecoderListNode* DecoderList = nullptr;

namespace {

DWORD CallingProcess() {
    return GetProcessId(GetCallerProcess());
}

bool HasAfpCode(const DecoderListNode* node, DWORD code) {
    return node->request && node->request->context && node->request->context->afpCode == code;
}

bool Matches(const DecoderListNode* node, DWORD code) {
    return IsAfpKey(code) ? HasAfpCode(node, code) : node->process == CallingProcess();
}

}  // namespace

void dxvaAddProcessDecoder(DxvaRequest* request) {
    if (!request) return;
    const DWORD afpCode = request->context ? request->context->afpCode : 0;
    for (DecoderListNode* node = DecoderList; node; node = node->next) {
        if (afpCode ? HasAfpCode(node, afpCode) : node->process == CallingProcess()) {
            node->request = request;
            return;
        }
    }
    // If the allocation fails, the list stays unchanged.
    auto* node = new (std::nothrow) DecoderListNode{afpCode ? 0 : CallingProcess(), request, DecoderList};
    if (node) DecoderList = node;
}

void dxvaRemoveProcessDecoder(DWORD afpCode) {
    // Walking the links lets the head be unlinked like any other node.
    for (DecoderListNode** link = &DecoderList; *link; link = &(*link)->next) {
        if (!Matches(*link, afpCode)) continue;
        DecoderListNode* node = *link;
        *link = node->next;
        delete node;
        return;
    }
}
