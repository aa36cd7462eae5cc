// Small value types shared by the platform components: colours and keys.
#pragma once

#include <cstdint>

namespace pellmar {

// 0x00BBGGRR for plain colours; values with the top bit set name a system
// colour that the front end resolves from its palette.
using TColor = uint32_t;
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16); }
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clWindow = clSystemColor | 1;
constexpr TColor clWindowText = clSystemColor | 2;
constexpr TColor clGrayText = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clMenuText = clSystemColor | 5;
constexpr TColor clActiveCaption = clSystemColor | 6;
constexpr TColor clScrollBar = clSystemColor | 7;

enum class TKey : uint16_t {
    None = 0,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Escape, Insert, Delete, Up, Down, Enter,
    // Letters are 'A' to 'Z' cast to TKey.
};
inline constexpr TKey LetterKey(char upper) { return static_cast<TKey>(upper); }

struct TShortCut {
    TKey Key = TKey::None;
    bool Ctrl = false;
    friend bool operator==(const TShortCut&, const TShortCut&) = default;
};

}  // namespace pellmar
