#include "cartography/TimeText.h"

#include <cctype>

namespace cartography {

namespace {

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "Z", "+hh:mm" or "-hh:mm" from at to the end, or nothing at all: XML Schema's zones go
// from -14:00 to +14:00.
bool ZoneOk(std::string_view text, std::size_t at) {
    if (at == text.size()) {
        return true;
    }
    if (text.substr(at) == "Z") {
        return true;
    }
    int hours = 0;
    int minutes = 0;
    return (text[at] == '+' || text[at] == '-') && text.size() == at + 6 &&
           Digits(text, at + 1, 2, hours) && text[at + 3] == ':' &&
           Digits(text, at + 4, 2, minutes) && minutes <= 59 &&
           (hours < 14 || (hours == 14 && minutes == 0));
}

// hh:mm[:ss[.s...]] at at; where it ends into end.
bool ClockOk(std::string_view text, std::size_t at, std::size_t& end) {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!Digits(text, at, 2, hours) || text.size() <= at + 2 || text[at + 2] != ':' ||
        !Digits(text, at + 3, 2, minutes) || hours > 23 || minutes > 59) {
        return false;
    }
    end = at + 5;
    if (end < text.size() && text[end] == ':') {
        if (!Digits(text, end + 1, 2, seconds) || seconds > 59) {
            return false;
        }
        end += 3;
        if (end < text.size() && text[end] == '.') {
            const std::size_t first = ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            return end > first;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> KmlTimeOfText(std::string_view text, bool dbaseDate) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (dbaseDate) {
        if (text.size() != 8 || !Digits(text, 0, 4, year) || year == 0 ||
            !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day) || month < 1 || month > 12 ||
            day < 1 || day > DaysIn(year, month)) {
            return std::nullopt;
        }
        return std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
               std::string(text.substr(6, 2));
    }
    // XML Schema's years have no year 0000.
    if (!Digits(text, 0, 4, year) || year == 0) {
        return std::nullopt;
    }
    if (text.size() == 4) {
        return std::string(text);
    }
    if (text[4] != '-' || !Digits(text, 5, 2, month) || month < 1 || month > 12) {
        return std::nullopt;
    }
    if (text.size() == 7) {
        return std::string(text);
    }
    if (text.size() < 10 || text[7] != '-' || !Digits(text, 8, 2, day) || day < 1 ||
        day > DaysIn(year, month)) {
        return std::nullopt;
    }
    if (text.size() == 10) {
        return std::string(text);
    }
    std::size_t end = 0;
    if ((text[10] != 'T' && text[10] != ' ') || !ClockOk(text, 11, end) || !ZoneOk(text, end)) {
        return std::nullopt;
    }
    std::string time(text);
    time[10] = 'T';
    // xsd:dateTime wants seconds.
    if (end == 16) {
        time.insert(16, ":00");
    }
    return time;
}

std::optional<std::string> KmlTimeOf(std::string_view row, const dbf::DbfFieldInfo& field) {
    const std::string_view text = dbf::DbfFieldText(row, field);
    if (dbf::IsDbfNull(field, text)) {
        return std::nullopt;
    }
    return KmlTimeOfText(text, field.nativeType == 'D');
}

}  // namespace cartography
