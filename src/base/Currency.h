#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// A fixed-point amount with four fractional digits, kept as a count of
// ten-thousandths (the layout plug-in modules and stored money columns use).
class Currency
{
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    static constexpr Currency fromInt(std::int64_t units) { return fromRaw(units * 10000); }
    // Rounds half away from zero to four decimals.
    static Currency fromDouble(double value);
    // Parses "12", "-3.5", "0.12345" (rounded to four decimals); nullopt when not a number.
    static std::optional<Currency> parse(const QString& text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / 10000.0; }
    // Shortest text: "12", "3.5", "0.1234".
    QString toString() const;
    // Always four decimals: "12.0000".
    QString toFixedString() const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr Currency operator+(Currency other) const { return fromRaw(m_raw + other.m_raw); }
    constexpr Currency operator-(Currency other) const { return fromRaw(m_raw - other.m_raw); }

private:
    std::int64_t m_raw = 0;
};
