#pragma once

#include <map>
#include <string>

namespace usage {

// `text` with every @FIELD@ replaced by the value of FIELD in `fields`
// (field names are upper-case letters, digits and underscores; any other
// @ is text). False, with the name in `missing`, when the text names a
// field `fields` lacks: a page must never go out with a hole in it.
bool FillTemplate(const std::string& text, const std::map<std::string, std::string>& fields,
                  std::string* filled, std::string* missing);

}  // namespace usage
