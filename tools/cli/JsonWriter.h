#pragma once

#include <string>

// A small streaming JSON writer for the --json outputs: UTF-8 text in, one document out. The caller
// nests Begin/End calls; commas and escapes are this class's business.
class JsonWriter {
public:
    void BeginObject(const char* key = nullptr) { Open(key, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(const char* key = nullptr) { Open(key, '['); }
    void EndArray() { Close(']'); }

    void String(const char* key, const std::string& value);
    void Number(const char* key, long long value);
    // A tenths value (limits, readings) as a decimal with one digit: 251 -> 25.1.
    void Tenths(const char* key, long long tenths);
    void Bool(const char* key, bool value);
    void Null(const char* key);
    // A number already written as decimal text ("25.1", "-0.5"), kept digit for digit; null when the
    // text is no JSON number.
    void Decimal(const char* key, const std::string& text);

    // The document, ended by a line feed.
    std::string Text() const { return text_ + "\n"; }

private:
    void Key(const char* key);
    void Open(const char* key, char bracket);
    void Close(char bracket);

    std::string text_;
    bool needComma_ = false;
};
