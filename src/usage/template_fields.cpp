/*
 * Expands @FIELD@ placeholders in one left-to-right pass; inserted values are appended to the
 * output and never scanned again.
 */
#include "usage/template_fields.h"

namespace usage {

namespace {

bool IsFieldCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool FillTemplate(const std::string& text, const std::map<std::string, std::string>& fields,
                  std::string* filled, std::string* missing) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '@') {
            size_t end = i + 1;
            while (end < text.size() && IsFieldCharacter(text[end])) ++end;
            // @@ and an @ with no closing @ are kept as text, and the scan resumes after that @:
            // in "a@b@C@" the first @ is copied and @C@ is a field.
            if (end > i + 1 && end < text.size() && text[end] == '@') {
                const std::string name = text.substr(i + 1, end - i - 1);
                const auto field = fields.find(name);
                if (field == fields.end()) {
                    *missing = name;
                    return false;
                }
                out += field->second;
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    *filled = out;
    return true;
}

}  // namespace usage
