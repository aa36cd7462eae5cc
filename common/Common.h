// CommonUnit: keyframe rotation codec, number and text helpers, and the
// reader of one line of an "Animation Type 1" frames file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellmar {

// Packs three angles in rotation units (1024 = full turn) into one or two
// rotation words; returns the number of words used.
int EncodeRotation(uint32_t X, uint32_t Y, uint32_t Z, uint16_t& First, uint16_t& Second);

// Form 1, 3, 11 (tree line) or 12 (frames file columns); "unexpected info" otherwise.
std::string RotationToText(uint8_t Form, uint16_t First, uint16_t Second);
// Appending variants for hot loops: no temporary strings.
void AppendRotationText(std::string& out, uint8_t Form, uint16_t First, uint16_t Second);

std::string RealToText(double Value);
void AppendRealText(std::string& out, double Value);

std::string PadNumber(int32_t Value, uint8_t Width, char Fill);
void AppendPadNumber(std::string& out, int32_t Value, uint8_t Width, char Fill);

// Plain decimal of a 64-bit value, appended.
void AppendDecimal(std::string& out, int64_t Value);

std::string RepeatChar(uint8_t Count, char Ch);
double NormalizeDegrees(double Angle);
std::string TextBefore(std::string_view Text, char Delim);
std::string TextAfter(std::string_view Text, char Delim);

// Fills Values[0 .. Count-1] at most; true when the line held exactly
// Count + 1 tab-separated numeric fields.
bool ParseFrameLine(std::string_view Line, uint16_t* Values, int32_t Count);

}  // namespace pellmar
