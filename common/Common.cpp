// CommonUnit: rotation words, frame lines and the small text helpers.
// Everything here is locale-free: "." is the decimal point everywhere.
#include "common/Common.h"

#include <charconv>
#include <cmath>

namespace pellmar {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex4(std::string& out, uint16_t w) {
  char buf[4] = {kHexDigits[(w >> 12) & 15], kHexDigits[(w >> 8) & 15],
                 kHexDigits[(w >> 4) & 15], kHexDigits[w & 15]};
  out.append(buf, 4);
}

// Whole degrees of u rotation units, halves to the even neighbour.
// u * 90 / 256 is exact, so the rounding is done on integers.
int32_t WholeDegrees(uint32_t u) {
  uint32_t q = u * 90;
  uint32_t d = q >> 8, r = q & 255;
  if (r > 128 || (r == 128 && (d & 1))) ++d;
  return static_cast<int32_t>(d);
}

// RealToText(u * 90 / 256) without floating point: the hot path of the
// frames file. Three decimals, halves away from zero (all values >= 0).
void AppendUnitDegrees(std::string& out, uint32_t u) {
  uint64_t q = uint64_t(u) * 90;
  if ((q & 255) == 0) {
    AppendDecimal(out, int64_t(q >> 8));
    return;
  }
  uint64_t t = (q * 1000 + 128) >> 8;
  AppendDecimal(out, int64_t(t / 1000));
  uint32_t f = uint32_t(t % 1000);
  char buf[4] = {'.', char('0' + f / 100), char('0' + f / 10 % 10), char('0' + f % 10)};
  out.append(buf, 4);
}

// Round half to even for values already known to be finite and small.
double RoundHalfEven(double x) {
  double f = std::floor(x);
  double d = x - f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
  return f;
}

// Low 16 bits of the integer part (cut toward zero) of any finite double;
// fmod is exact, so even 1e300 reduces correctly. Non-finite gives 0.
uint16_t LowWordOfIntegerPart(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::fmod(std::trunc(v), 65536.0);  // exact, in (-65536, 65536)
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one field of a frame line: leading blanks, optional sign, digits with
// an optional "." and fraction digits, optional exponent, nothing else.
bool ReadNumber(std::string_view f, double& value) {
  size_t i = 0, n = f.size();
  while (i < n && f[i] == ' ') ++i;
  size_t numStart = i;
  bool negative = false;
  if (i < n && (f[i] == '+' || f[i] == '-')) {
    negative = f[i] == '-';
    ++i;
  }
  size_t digitsStart = i;
  // Decimal position of the first significant digit, kept to tell an
  // overflow from an underflow when the value is out of range.
  int64_t magnitude = 0;
  bool seenNonZero = false;
  while (i < n && IsDigit(f[i])) {
    if (seenNonZero) ++magnitude;
    else if (f[i] != '0') seenNonZero = true;
    ++i;
  }
  if (i == digitsStart) return false;
  if (i < n && f[i] == '.') {
    size_t fracStart = ++i;
    while (i < n && IsDigit(f[i])) {
      if (!seenNonZero) {
        --magnitude;
        if (f[i] != '0') seenNonZero = true;
      }
      ++i;
    }
    if (i == fracStart) return false;
  }
  int64_t exponent = 0;
  if (i < n && (f[i] == 'e' || f[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (f[i] == '+' || f[i] == '-')) {
      expNegative = f[i] == '-';
      ++i;
    }
    size_t expStart = i;
    while (i < n && IsDigit(f[i])) {
      if (exponent < 100000000000000000) exponent = exponent * 10 + (f[i] - '0');
      ++i;
    }
    if (i == expStart) return false;
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;

  // from_chars takes no "+"; the grammar is already checked above.
  const char* first = f.data() + (f[numStart] == '+' ? numStart + 1 : numStart);
  auto res = std::from_chars(first, f.data() + n, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    double big = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    value = negative ? -big : big;
  } else if (res.ec != std::errc() || res.ptr != f.data() + n) {
    return false;
  }
  return true;
}

}  // namespace

int EncodeRotation(uint32_t X, uint32_t Y, uint32_t Z, uint16_t& First, uint16_t& Second) {
  int nonZero = (X != 0) + (Y != 0) + (Z != 0);
  if (nonZero <= 1) {
    // Angles are kept to their field width so the form bits stay intact; the
    // 12-bit field holds 0..4095, a whole number of turns.
    uint32_t form = X ? 0x4000u : Y ? 0x8000u : 0xC000u;
    uint32_t angle = (X | Y | Z) & 0xFFF;
    First = static_cast<uint16_t>(form | angle << 2);
    Second = 0;
    return 1;
  }
  // A 10-bit field wraps at a full turn: 1024 units store 0.
  uint32_t v = (X & 0x3FF) << 20 | (Y & 0x3FF) << 10 | (Z & 0x3FF);
  First = static_cast<uint16_t>(v >> 16);
  Second = static_cast<uint16_t>(v & 0xFFFF);
  return 2;
}

void AppendRotationText(std::string& out, uint8_t Form, uint16_t First, uint16_t Second) {
  switch (Form) {
    case 1:
      out += '$';
      AppendHex4(out, First);
      return;
    case 3:
      out += '$';
      AppendHex4(out, First);
      out += 'x';
      AppendHex4(out, Second);
      return;
    case 11:
    case 12:
      break;
    default:
      out += "unexpected info";
      return;
  }
  uint32_t axis = First >> 14;  // 0: three-axis, 1: X, 2: Y, 3: Z
  uint32_t a = (First >> 2) & 0xFFF;
  uint32_t v = uint32_t(First) << 16 | Second;
  uint32_t x = (v >> 20) & 0x3FF, y = (v >> 10) & 0x3FF, z = v & 0x3FF;

  if (Form == 11) {
    out += '$';
    AppendHex4(out, First);
    switch (axis) {
      case 0:
        out += 'x';
        AppendHex4(out, Second);
        out += " - X=";
        AppendPadNumber(out, WholeDegrees(x), 3, '0');
        out += " Y=";
        AppendPadNumber(out, WholeDegrees(y), 3, '0');
        out += " Z=";
        AppendPadNumber(out, WholeDegrees(z), 3, '0');
        return;
      case 1:
        out += "      - X=";
        AppendPadNumber(out, WholeDegrees(a), 3, '0');
        out += "            ";
        return;
      case 2:
        out += "      -       Y=";
        AppendPadNumber(out, WholeDegrees(a), 3, '0');
        out += "      ";
        return;
      default:
        out += "      -             Z=";
        AppendPadNumber(out, WholeDegrees(a), 3, '0');
        return;
    }
  }

  switch (axis) {
    case 0:
      out += '\t';
      AppendUnitDegrees(out, x);
      out += '\t';
      AppendUnitDegrees(out, y);
      out += '\t';
      AppendUnitDegrees(out, z);
      return;
    case 1:
      out += '\t';
      AppendUnitDegrees(out, a);
      out += "\t0\t0";
      return;
    case 2:
      out += "\t0\t";
      AppendUnitDegrees(out, a);
      out += "\t0";
      return;
    default:
      out += "\t0\t0\t";
      AppendUnitDegrees(out, a);
      return;
  }
}

std::string RotationToText(uint8_t Form, uint16_t First, uint16_t Second) {
  std::string s;
  AppendRotationText(s, Form, First, Second);
  return s;
}

void AppendRealText(std::string& out, double Value) {
  if (std::isnan(Value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(Value)) {
    out += Value < 0 ? "-INF" : "INF";
    return;
  }
  // Room for the 309 digits of the largest double and a sign.
  char buf[400];
  if (Value == std::trunc(Value)) {
    if (Value == 0) {  // also -0.0, which is not negative
      out += '0';
      return;
    }
    if (std::fabs(Value) < 9.0e18) {
      AppendDecimal(out, static_cast<int64_t>(Value));
      return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 0);
    out.append(buf, r.ptr);
    return;
  }
  // A double lies exactly halfway between two thousandths only when it is an
  // odd number of sixteenths (x.0625, x.1875, ...): those are rounded away
  // from zero here; to_chars rounds every other value correctly.
  double sixteenths = Value * 16;
  bool tie = sixteenths == std::trunc(sixteenths) && std::fmod(sixteenths, 2.0) != 0;
  if (!tie) {
    auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 3);
    out.append(buf, r.ptr);
    return;
  }
  // Exact text with four decimals ends in 5 after a third decimal of 2 or 7
  // (.0625, .1875, ...), so rounding away never carries past that digit.
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 4);
  ++r.ptr[-2];
  out.append(buf, r.ptr - 1);
}

std::string RealToText(double Value) {
  std::string s;
  AppendRealText(s, Value);
  return s;
}

void AppendDecimal(std::string& out, int64_t Value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  out.append(buf, r.ptr);
}

void AppendPadNumber(std::string& out, int32_t Value, uint8_t Width, char Fill) {
  size_t w = Width + (Value < 0 ? 1u : 0u);
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  size_t len = size_t(r.ptr - buf);
  if (len >= w) {
    out.append(r.ptr - w, w);  // keep the last w characters
  } else {
    out.append(w - len, Fill);
    out.append(buf, len);
  }
}

std::string PadNumber(int32_t Value, uint8_t Width, char Fill) {
  std::string s;
  AppendPadNumber(s, Value, Width, Fill);
  return s;
}

std::string RepeatChar(uint8_t Count, char Ch) { return std::string(Count, Ch); }

double NormalizeDegrees(double Angle) {
  if (!std::isfinite(Angle)) return 0;
  // fmod removes the whole turns exactly, even for huge angles where
  // Angle - t * 360 would lose every digit.
  if (std::fabs(Angle) >= 360) Angle = std::fmod(Angle, 360.0);
  if (Angle < 0) Angle += 360;
  return Angle;
}

std::string TextBefore(std::string_view Text, char Delim) {
  return std::string(Text.substr(0, Text.find(Delim)));
}

std::string TextAfter(std::string_view Text, char Delim) {
  size_t p = Text.find(Delim);
  return p == std::string_view::npos ? std::string() : std::string(Text.substr(p + 1));
}

bool ParseFrameLine(std::string_view Line, uint16_t* Values, int32_t Count) {
  const int64_t wanted = int64_t(Count) + 1;
  int64_t field = 0;
  std::string_view rest = Line;
  do {
    size_t tab = rest.find('\t');
    std::string_view text = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    ++field;
    double v;
    if (!ReadNumber(text, v)) return false;
    if (field < 2 || field > wanted) continue;
    if (field <= 10) {
      Values[field - 2] = LowWordOfIntegerPart(v);
    } else {
      // NormalizeDegrees keeps this within 0..360, so the units are 0..1024.
      double units = RoundHalfEven(NormalizeDegrees(v) / 90 * 256);
      Values[field - 2] = static_cast<uint16_t>(static_cast<int32_t>(units));
    }
  } while (!rest.empty());
  return field == wanted;
}

}  // namespace pellmar
