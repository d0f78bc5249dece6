#pragma once
// Finding and loading a picture file by the formatter's naming rules. Formatting (picture widths
// of graphics characters) and printing (the pictures themselves) both load through here, so a
// picture is read the same way in both.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/common/file_services.h"
#include "platform/pictures.h"

namespace tavrel {

// Characters kept of the file name of a graphics character's picture.
inline constexpr int kGraphicsNameRoom = 100;

// Pictures already loaded, by the path found.
using PictureCache = std::map<std::string, std::shared_ptr<const platform::Bitmap>>;

// The loader's naming rules: "gra" is read as "bmp", a name without "." gets ".bmp".
std::string PictureFileName(std::string name);

// The picture's name (after PictureFileName) is a folder, as given or beside the document.
bool PictureIsFolder(const std::string& name, const FileContext& files);

// The picture's name (after PictureFileName) is a file that is there but of a kind the loader
// does not read (a TIFF, a PNG, a text): the user is told so, not that it is missing.
bool PictureIsOfAnotherKind(const std::string& name, const FileContext& files);

// The name after PictureFileName; only "bmp", "gif", "jpg", "jpeg",
// "wmf" and "emf" are tried; the file is found with LocateFile or by opening it. Null when the
// picture cannot be had. A cache, when given, keeps every result, failures included. When why is
// given and the picture was not had from the cache, it says what is wrong with the file.
std::shared_ptr<const platform::Bitmap> LoadPictureFile(std::string name, const FileContext& files,
                                                        PictureCache* cache,
                                                        std::string* why = nullptr);

// The argument of a ".GR"/".BT" line, read alike when formatting (the widths) and printing (the
// pictures): the character at the fourth place of the line and the file name from the sixth on,
// as the dot-command dialog writes it (".BT@ name"). A blank at the fourth place stands for no
// picture: then the character is the first one after the blanks and the name follows it (".BT @
// name", ".BT @name", as the help describes the command: the character, then the file). The
// name loses its leading blanks and one trailing blank, ".GR" also a leading "C:"; it is cut to
// kGraphicsNameRoom. Not valid without a character.
struct GraphicsCharDefinition {
  bool Valid = false;
  std::uint8_t Char = 0;
  std::string FileName;
};
GraphicsCharDefinition ParseGraphicsCharLine(std::string_view line, std::string_view command);

// A graphics character's picture height (printer dots) in 1/48 inch, rounded up: printed, its
// line is made that tall when the picture is taller than the line; formatted, it is counted so.
inline std::int32_t PictureLineHeight(std::int32_t heightDots, std::int32_t printerDpi) {
  return heightDots > 0 && printerDpi > 0
             ? static_cast<std::int32_t>(std::ceil(heightDots * 48.0 / printerDpi))
             : 0;
}

}  // namespace tavrel
