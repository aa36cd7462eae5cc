// Field editing on a record: reading a typed value, the range checks by edit
// kind and writing the value into the record. Shared by the window's in-place
// editor and the command line's edit command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wad/Wad.h"

namespace pellmar {

// Edit kinds 1..20 are the animation fields in record order, then:
constexpr int kEditMeshPointer = 21;
constexpr int kEditMeshTreeFlags = 22;

// Status codes of field editing (the window's status table), plus one of our
// own for an element index outside its section (no text in the window).
constexpr uint8_t kStatusInvalidValue = 9;
constexpr uint8_t kStatusRange255 = 10;
constexpr uint8_t kStatusRange65535 = 11;
constexpr uint8_t kStatusInvalidMeshPointer = 12;
constexpr uint8_t kStatusNoSuchElement = 13;
constexpr uint8_t kStatusInvalidPopPush = 14;

// Node label of animation field kind 1..20 ("~FrameRate: "); "" otherwise.
const char* AnimationFieldLabel(int kind);
// Kind 1..20 of a TWadAnimation field name ("FrameRate", "Unknown0"); 0 when
// the name is none of the twenty.
int AnimationFieldKind(std::string_view fieldName);

// Reads a 32-bit integer: leading spaces, then a signed decimal within the
// int32 range, or an unsigned hexadecimal after "$", "x", "X", "0x" or "0X"
// that fits 32 bits; nothing may follow. False for anything else.
bool ReadFieldValue(std::string_view text, int32_t& value);

// 0 when the value is in range for the kind, else 10, 11 or 14.
uint8_t CheckFieldRange(int kind, int32_t value);

// Reads, checks and writes one field edit. index is the animation index
// (kinds 1..20), the mesh pointer index (21) or the index of the link's flags
// word in MeshTree (22). A mesh pointer must equal one of the first
// NumMeshPointers entries of meshPointerList; an accepted one sets
// meshPointersChanged. Returns 0 on success, else the status code, and then
// the record is unchanged.
uint8_t ApplyFieldEdit(TWad& wad, int kind, int64_t index, std::string_view text,
                       const std::vector<int32_t>& meshPointerList, bool& meshPointersChanged);

// The window's message text of a status code (" Input Error: ..."); empty for
// codes without a text.
std::string StatusText(uint8_t code);

}  // namespace pellmar
