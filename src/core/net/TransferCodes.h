#pragma once
// The codes a transfer is started with and ends with, as the progress
// dialog and its callers exchange them.

#include <cstdint>

namespace qel {

// Transfer kinds (the progress dialog's TransferMode).
inline constexpr std::int32_t kKindEditorRead = 0;  // the editor's parameter receive
inline constexpr std::int32_t kKindEditorWrite = 1; // the editor's parameter send
inline constexpr std::int32_t kKindWriteFile = 9; // firmware, sub-controller, date and time
inline constexpr std::int32_t kKindReadParams = 10;
inline constexpr std::int32_t kKindWriteParams = 11;
inline constexpr std::int32_t kKindRead = 14;
inline constexpr std::int32_t kKindWrite = 15;

// Final values of TransferState.
inline constexpr std::int32_t kStateCompleted = 35;
inline constexpr std::int32_t kStateFailed = 40;
inline constexpr std::int32_t kStateCancelled = 45;

enum class TransferDirection { None, Read, Write };

// Which transfer a kind runs; None for every other kind.
constexpr TransferDirection DirectionOfKind(std::int32_t kind) {
    switch (kind) {
    case kKindEditorWrite:
    case kKindWriteFile:
    case kKindWriteParams:
    case kKindWrite:
        return TransferDirection::Write;
    case kKindEditorRead:
    case kKindReadParams:
    case kKindRead:
        return TransferDirection::Read;
    default:
        return TransferDirection::None;
    }
}

} // namespace qel
