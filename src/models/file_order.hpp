// FileOrder: the "order" of a listing request.
// A distinct type over std::string with the JSON form of a string:
//   models::FileOrder x{"date"};  x.value is the text;
//   models::FileOrder{std::string(FileOrder::kDate)} from a constant.
// Validate accepts exactly the values of kValues (case-sensitive) and
// otherwise fails with "... should be one of [date size filetype filename]".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "models/model.hpp"

namespace models {

struct FileOrder {
  static constexpr std::string_view kDate = "date";
  static constexpr std::string_view kSize = "size";
  static constexpr std::string_view kFiletype = "filetype";
  static constexpr std::string_view kFilename = "filename";
  // The allowed values, in the order validation messages list them.
  static constexpr std::array<std::string_view, 4> kValues{kDate, kSize, kFiletype, kFilename};

  std::string value{};

  bool operator==(const FileOrder&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  // A new copy of the value.
  std::unique_ptr<FileOrder> Pointer() const;
};

}  // namespace models
