#include "formatter/common/picture_files.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "formatter/common/settings_record.h"
#include "platform/files.h"
#include "platform/metafile_writer.h"
#include "platform/metafiles.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// The lower-case name ends in "." + ext.
bool EndsInExtension(const std::string& lower, const char* ext) {
  const std::string e = std::string(".") + ext;
  return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
}

// Why a name that was not located cannot be read: a pipe or device beside the document is
// "not a file", not "not found".
platform::FileError NotLocatedError(const std::string& name, const FileContext& files) {
  platform::FileError error = platform::input_file_error(name);
  if (error == platform::FileError::missing && !files.CurrentDocument.empty())
    error = platform::input_file_error(
        JoinPath(ExtractDirectoryPart(files.CurrentDocument), ExtractFileNamePart(name)));
  return error == platform::FileError::none ? platform::FileError::missing : error;
}

std::string NotLocated(const std::string& name, const FileContext& files) {
  return name + ": " + platform::file_error_text(NotLocatedError(name, files));
}

// A metafile drawn into a bitmap at the settings' metafile resolution (its own size is given
// at screen resolution), as the graphics dialog draws it.
platform::PictureResult LoadMetafilePicture(const std::string& path, const FileContext& files) {
  platform::MetafileResult read = platform::load_metafile(path);
  if (!read.ok()) return {{}, read.error};
  const platform::Metafile& metafile = read.metafile;
  if (metafile.width <= 0 || metafile.height <= 0)
    return {{}, path + ": the metafile gives no size of its drawing"};
  // 300 dpi is the settings' own default.
  const int dpi =
      files.Settings && files.Settings->MetafileDpi > 0 ? files.Settings->MetafileDpi : 300;
  const double scale = static_cast<double>(dpi) / platform::kMetafileScreenDpi;
  const double width = std::max(1.0, std::round(metafile.width * scale));
  const double height = std::max(1.0, std::round(metafile.height * scale));
  // The renderer's limits refuse a drawing too large to hold; the sum must not overflow first.
  if (width * height > 1e9) return {{}, path + ": the metafile's drawing is too large"};
  return platform::render_metafile(metafile, static_cast<int>(width), static_cast<int>(height));
}

bool IsPictureKind(const std::string& lower) {
  static const char* const kAccepted[] = {"bmp", "gif", "jpg", "jpeg", "wmf", "emf"};
  return std::any_of(std::begin(kAccepted), std::end(kAccepted),
                     [&](const char* e) { return EndsInExtension(lower, e); });
}

}  // namespace

bool PictureIsOfAnotherKind(const std::string& name, const FileContext& files) {
  std::string found = PictureFileName(name);
  if (IsPictureKind(platform::ascii_lower(found))) return false;
  return (LocateFile(found, files) || FileExistsByOpen(found)) &&
         platform::input_file_error(found) == platform::FileError::none;
}

bool PictureIsFolder(const std::string& name, const FileContext& files) {
  return NotLocatedError(PictureFileName(name), files) == platform::FileError::is_directory;
}

std::string PictureFileName(std::string name) {
  // The document names its pictures as Windows does: "\" separates there.
  name = platform::windows_path(name);
  const std::string lower = platform::ascii_lower(name);
  if (lower.size() >= 3 && lower.compare(lower.size() - 3, 3, "gra") == 0)
    name = ChangeFileExtension(name, "bmp");
  else if (platform::extract_file_ext(name).empty())  // a "." of a folder gives it none
    name += ".bmp";
  return name;
}

std::shared_ptr<const platform::Bitmap> LoadPictureFile(std::string name, const FileContext& files,
                                                        PictureCache* cache, std::string* why) {
  name = PictureFileName(std::move(name));
  const std::string lower = platform::ascii_lower(name);
  if (!IsPictureKind(lower)) {
    if (why) *why = name + ": not a graphics file (bmp, gif, jpg, jpeg, wmf, emf)";
    return nullptr;
  }
  std::string found = name;
  if (!LocateFile(found, files) && !FileExistsByOpen(found)) {
    if (why) *why = NotLocated(name, files);
    return nullptr;
  }
  if (cache) {
    if (auto it = cache->find(found); it != cache->end()) return it->second;
  }
  const bool metafile = EndsInExtension(platform::ascii_lower(found), "wmf") ||
                        EndsInExtension(platform::ascii_lower(found), "emf");
  // The file API finds names whatever their case; the picture reader opens the path as given,
  // so it gets the path on disk.
  const std::string onDisk = platform::resolve_path(found);
  platform::PictureResult result =
      metafile ? LoadMetafilePicture(onDisk, files) : platform::load_picture(onDisk);
  std::shared_ptr<const platform::Bitmap> picture;
  if (result.ok() && !result.bitmap.empty())
    picture = std::make_shared<platform::Bitmap>(std::move(result.bitmap));
  else if (why)
    *why = result.ok() ? found + ": empty picture" : result.error;
  if (cache) (*cache)[found] = picture;
  return picture;
}

GraphicsCharDefinition ParseGraphicsCharLine(std::string_view line, std::string_view command) {
  GraphicsCharDefinition def;
  std::size_t at = 3;
  // A blank is never the character: the form with blanks before the character is read too.
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || static_cast<std::uint8_t>(line[at]) == 0) return def;
  def.Valid = true;
  def.Char = static_cast<std::uint8_t>(line[at]);
  const std::size_t from = at == 3 ? 5 : at + 1;
  std::string name(line.size() > from ? line.substr(from) : std::string_view{});
  name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
  if (!name.empty() && name.back() == ' ') name.pop_back();
  if (command == "GR" && name.size() >= 2 && platform::ascii_upper(name[0]) == 'C' &&
      name[1] == ':')
    name.erase(0, 2);
  def.FileName = name.substr(0, std::min<std::size_t>(name.size(), kGraphicsNameRoom));
  return def;
}

}  // namespace tavrel
