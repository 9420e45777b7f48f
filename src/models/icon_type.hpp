// IconType: the icon class of a file, chosen by its extension.
// A distinct type over std::string with the JSON form of a string:
//   models::IconType x{"archive"};  x.value is the text;
//   models::IconType{std::string(IconType::kArchive)} from a constant.
// Validate accepts exactly the values of kValues (case-sensitive) and
// otherwise fails with "... should be one of [archive image video music doc other]".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "models/model.hpp"

namespace models {

struct IconType {
  static constexpr std::string_view kArchive = "archive";
  static constexpr std::string_view kImage = "image";
  static constexpr std::string_view kVideo = "video";
  static constexpr std::string_view kMusic = "music";
  static constexpr std::string_view kDoc = "doc";
  static constexpr std::string_view kOther = "other";
  // The allowed values, in the order validation messages list them.
  static constexpr std::array<std::string_view, 6> kValues{kArchive, kImage, kVideo,
                                                           kMusic,   kDoc,   kOther};

  std::string value{};

  bool operator==(const IconType&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  // A new copy of the value.
  std::unique_ptr<IconType> Pointer() const;
};

}  // namespace models
