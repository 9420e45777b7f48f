// FileBasicListRequest: the body of POST /api/file/basic/list/.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/file_filter.hpp"
#include "models/file_order.hpp"
#include "models/file_path.hpp"
#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// The listing request body. Only Path is used; the rest is read (so a
// value of the wrong type still fails the request) and ignored.
struct FileBasicListRequest {
  models::FileFilter Filter{};
  models::FileOrder Order{};
  std::string OrderBy{};
  models::FilePath Path{};
  std::string Search{};
  bool ShowHidden = false;

  bool operator==(const FileBasicListRequest&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

}  // namespace models
