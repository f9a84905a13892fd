/*
 * Builds one JSON document as a single growing string. Each value writer first calls Key, which
 * adds a comma when needComma_ says a sibling came before, then the quoted key when one is given.
 * Open clears needComma_ so the first member inside a bracket gets no comma, and Close sets it so
 * the next sibling does. Strings go through Quote, while numbers, booleans and null are appended
 * as they are.
 */
#include "JsonWriter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// -?digits[.digits], the numbers a figure is written as.
bool IsPlainDecimal(const std::string& text) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t integerStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == integerStart) return false;
    // A leading zero before more digits is no JSON number: "007" is refused, while "0" and "0.5"
    // pass.
    if (i - integerStart > 1 && text[integerStart] == '0') return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const size_t fractionStart = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > fractionStart && i == text.size();
}
}  // namespace

void JsonWriter::Key(const char* key) {
    if (needComma_) text_ += ',';
    if (key != nullptr) text_ += Quote(key) + ':';
    needComma_ = true;
}

void JsonWriter::Open(const char* key, char bracket) {
    Key(key);
    text_ += bracket;
    needComma_ = false;
}

void JsonWriter::Close(char bracket) {
    text_ += bracket;
    needComma_ = true;
}

void JsonWriter::String(const char* key, const std::string& value) {
    Key(key);
    text_ += Quote(value);
}

void JsonWriter::Number(const char* key, long long value) {
    Key(key);
    text_ += std::to_string(value);
}

void JsonWriter::Tenths(const char* key, long long tenths) {
    Key(key);
    char buffer[32];
    // The sign is written apart and the magnitude split, so -5 gives "-0.5" and 251 gives "25.1".
    std::snprintf(buffer, sizeof buffer, "%s%lld.%lld", tenths < 0 ? "-" : "", std::llabs(tenths) / 10,
                  std::llabs(tenths) % 10);
    text_ += buffer;
}

void JsonWriter::Bool(const char* key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
}

void JsonWriter::Null(const char* key) {
    Key(key);
    text_ += "null";
}

void JsonWriter::Decimal(const char* key, const std::string& text) {
    // Text that fails the check becomes null rather than invalid JSON.
    if (!IsPlainDecimal(text)) return Null(key);
    Key(key);
    text_ += text;
}
