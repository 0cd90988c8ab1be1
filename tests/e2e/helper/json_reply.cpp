/*
 * Grows one JSON object as a string, in the order of the calls, with no check for repeated keys.
 * Two stacks follow the nesting: one tells whether the current level needs a comma before its next
 * value, the other which bracket closes it. The begin and end calls push and pop both together,
 * and finish() closes whatever is left and adds "ok" last.
 */
#include "helper.h"

#include <cstdio>

static std::string ToUtf8(const std::wstring& text) {
    // WideCharToMultiByte fails on a length of 0, so empty text never reaches it.
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

static std::string Quote(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

JsonReply::JsonReply() : body_("{"), needComma_{false}, closers_("}") {}

void JsonReply::startValue(const char* key) {
    if (needComma_.back()) body_ += ',';
    needComma_.back() = true;
    if (key) body_ += Quote(key) + ":";
}

JsonReply& JsonReply::number(const char* key, long long value) {
    startValue(key);
    body_ += std::to_string(value);
    return *this;
}

JsonReply& JsonReply::text(const char* key, const std::wstring& value) {
    startValue(key);
    body_ += Quote(ToUtf8(value));
    return *this;
}

JsonReply& JsonReply::flag(const char* key, bool value) {
    startValue(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonReply& JsonReply::beginObject(const char* key) {
    startValue(key);
    body_ += '{';
    // The parent's flag was set by startValue; the new level starts without a comma.
    needComma_.push_back(false);
    closers_ += '}';
    return *this;
}

JsonReply& JsonReply::endObject() {
    body_ += '}';
    needComma_.pop_back();
    closers_.pop_back();
    return *this;
}

JsonReply& JsonReply::beginArray(const char* key) {
    startValue(key);
    body_ += '[';
    needComma_.push_back(false);
    closers_ += ']';
    return *this;
}

JsonReply& JsonReply::endArray() {
    body_ += ']';
    needComma_.pop_back();
    closers_.pop_back();
    return *this;
}

JsonReply& JsonReply::fail(const std::wstring& message) {
    failed_ = true;
    return text("error", message);
}

std::string JsonReply::finish() {
    // A command may fail halfway through an object or array; close what it left open.
    std::string out = body_;
    // Innermost first: with closers_ "}]}" this adds "}" and then "]". Index 0 is the outer brace,
    // written below after "ok".
    for (size_t depth = closers_.size(); depth > 1; --depth) out += closers_[depth - 1];
    if (out.size() > 1) out += ',';
    return out + "\"ok\":" + (failed_ ? "false" : "true") + "}";
}
