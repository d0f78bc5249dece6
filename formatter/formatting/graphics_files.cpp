#include "formatter/formatting/graphics_files.h"

#include <algorithm>
#include <cmath>

#include "formatter/common/picture_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// Why the shared loader gave nothing, named by the same rules.
GraphicsLoadError LoadFailure(std::string name, const FileContext& files) {
  name = PictureFileName(name);
  // The picture's own extension, without its dot: a folder "pics.gif.d/" gives it none.
  std::string ext = platform::ascii_lower(platform::extract_file_ext(name));
  if (!ext.empty()) ext.erase(0, 1);
  // A name of another kind that is not there is missing, like any other.
  if (platform::picture_format_from_extension(ext) == platform::PictureFormat::unknown &&
      PictureIsOfAnotherKind(name, files))
    return {GraphicsLoadFailure::kNotGraphics,
            name + ": not a graphics file (bmp, gif, jpg, jpeg, wmf, emf)"};
  std::string found = name;
  if (!LocateFile(found, files) && !FileExistsByOpen(found)) {
    if (PictureIsFolder(name, files)) return {GraphicsLoadFailure::kFolder, name + ": a folder"};
    return {GraphicsLoadFailure::kNotFound, name + ": file not found"};
  }
  std::string why;
  LoadPictureFile(name, files, nullptr, &why);
  return {GraphicsLoadFailure::kUnreadable, why.empty() ? found + ": empty picture" : why};
}

}  // namespace

bool LoadGraphicsFile(std::shared_ptr<const platform::Bitmap>& picture, const std::string& name,
                      const FileContext& files, GraphicsLoadError* error) {
  picture.reset();
  if (name.empty()) {
    if (error) *error = {GraphicsLoadFailure::kNoName, "no graphics file named"};
    return false;
  }
  // The document's name, never the path found for it: a found path is the disk's, whose "\"
  // is a byte of a folder's name, not the document's separator.
  picture = LoadPictureFile(name, files, nullptr);
  if (picture) return true;
  if (error) *error = LoadFailure(name, files);
  return false;
}

bool GetPictureSize(const std::string& name, const FileContext& files, std::int32_t& width,
                    std::int32_t& height, GraphicsLoadError* error) {
  width = height = 0;
  std::shared_ptr<const platform::Bitmap> picture;
  if (!LoadGraphicsFile(picture, name, files, error)) return false;
  width = picture->width;
  height = picture->height;
  return true;
}

void GraphicsCharTable::Clear() {
  Entries.fill(Entry{});
  Defined.fill(false);
}

std::int32_t GraphicsCharTable::DefinedWidth(std::uint8_t c) const {
  for (const Entry& e : Entries)
    if (e.Char == c) return e.Width;
  return -1;
}

std::int32_t GraphicsCharTable::TallestOf(const std::uint8_t* text, int n) const {
  std::int32_t tallest = 0;
  for (int i = 0; i < n; ++i)
    if (Defined[text[i]])
      for (const Entry& e : Entries)
        if (e.Char == text[i]) {
          tallest = std::max(tallest, e.LineHeight);
          break;
        }
  return tallest;
}

GraphicsCharOutcome DefineGraphicsChar(GraphicsCharTable& table, const GraphicsCharDefinition& def,
                                       const FileContext& files, std::int32_t printerDpi,
                                       std::int32_t graphicsDpi, GraphicsLoadError* error) {
  if (def.FileName.empty()) {
    table.Defined[def.Char] = false;
    for (GraphicsCharTable::Entry& e : table.Entries)
      if (e.Char == def.Char) e = GraphicsCharTable::Entry{};
    return GraphicsCharOutcome::kRemoved;
  }
  auto free = std::find_if(table.Entries.begin(), table.Entries.end(),
                           [](const GraphicsCharTable::Entry& e) { return e.Char == 0; });
  if (free == table.Entries.end()) return GraphicsCharOutcome::kTableFull;
  std::int32_t w = 0, h = 0;
  const bool loaded = GetPictureSize(def.FileName, files, w, h, error);
  const double factor =
      static_cast<double>(std::max(1, printerDpi)) / (graphicsDpi > 0 ? graphicsDpi : 300);
  free->Char = def.Char;
  free->FileName = def.FileName;
  free->Width = static_cast<std::int32_t>(std::min(std::nearbyint(w * factor), 1.0e9));
  free->LineHeight = PictureLineHeight(
      static_cast<std::int32_t>(std::min(std::nearbyint(h * factor), 1.0e9)), printerDpi);
  // Defined even without a picture, as the page engine defines it: the line is then counted as
  // it will be printed.
  table.Defined[def.Char] = true;
  return loaded ? GraphicsCharOutcome::kDefined : GraphicsCharOutcome::kNotLoaded;
}

}  // namespace tavrel
