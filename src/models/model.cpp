/*
 * Builds validation errors, names them and renders their text, and trims NUL padding from stored
 * bytes. Errors start unnamed from EnumFailed or Composite. ValidateName then puts each enclosing
 * property in front as the error travels up through the records.
 */
#include "models/model.hpp"

namespace models {

ValidationError ValidationError::EnumFailed(std::string_view value,
                                            std::span<const std::string_view> allowed) {
  ValidationError e;
  e.code = kEnumFailCode;
  e.in = "body";
  e.value = std::string(value);
  // "%s in %s should be one of %v" with an empty name: the property name
  // is put in front later by ValidateName.
  e.message = " in body should be one of [";
  // With FileType's values the message becomes " in body should be one of [file dir]", and values
  // holds "file" and "dir".
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i != 0) e.message += ' ';
    e.message += allowed[i];
    e.values.emplace_back(allowed[i]);
  }
  e.message += ']';
  return e;
}

ValidationError ValidationError::Composite(std::vector<ValidationError> failures) {
  ValidationError e;
  e.code = kCompositeCode;
  e.message = "validation failure list";
  e.composite = true;
  e.errors = std::move(failures);
  return e;
}

void ValidationError::ValidateName(std::string_view property) {
  if (property.empty()) return;
  // A composite keeps its own name and passes the prefix down to each held error, nested
  // composites included.
  if (composite) {
    for (ValidationError& e : errors) e.ValidateName(property);
    return;
  }
  // The first naming turns " in body..." into "iconType in body..."; a later call with "a" gives
  // the name "a.iconType" and the same prefix on the message.
  if (name.empty()) {
    name = std::string(property);
    message.insert(0, property);
  } else {
    name.insert(0, std::string(property) + ".");
    message.insert(0, std::string(property) + ".");
  }
}

std::string ValidationError::Text() const {
  // An empty composite prints only its message, with no colon.
  if (!composite || errors.empty()) return message;
  std::string text = message + ":";
  for (const ValidationError& e : errors) {
    text += '\n';
    text += e.Text();
  }
  return text;
}

// Only leading and trailing NULs go; inner ones stay, and all-NUL input becomes empty.
std::string_view TrimNUL(std::string_view bytes) {
  while (!bytes.empty() && bytes.front() == '\0') bytes.remove_prefix(1);
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

}  // namespace models
