// Names (of files, folders, pages on a server) and other programs' text as a terminal shows
// them: a control character would move the cursor, clear the screen or start an escape
// sequence, and the person would read another name than the one on the disk.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name with each control byte (below 0x20, and 0x7F) escaped: "\r", "\n", "\t", the others
// as "\x1b" and the like; so are the C1 controls, a byte 0x80-0x9F that is no part of a UTF-8
// character ("\x9b") and the UTF-8 characters U+0080-U+009F ("\xc2\x9b"). Every other byte
// stays as it is, a backslash too.
std::string shown_name(std::string_view name);

// A name as the disk has it, for a UTF-8 terminal: its UTF-8 characters as they are, every byte
// that is no part of one (a Latin-1 name) and every control character, C1 ones (U+0080 to
// U+009F) too, escaped byte by byte as "\xe9". What it gives is ASCII and whole UTF-8
// characters only, so that no code-page conversion of the console reads its bytes as letters
// of another name.
std::string shown_disk_name(std::string_view name);

// A name in a code page's bytes, for a console that converts them (as Tavrel's does): control
// characters, C0, DEL and the UTF-8 ones of U+0080 to U+009F, escaped as shown_name escapes
// them; a byte 0x80-0x9F that is no part of a UTF-8 character stays, a letter of the code page
// ("\x80" is the euro sign of Windows-1252) that the conversion turns into its character.
std::string shown_code_page_name(std::string_view name);
// The same for lines of text that may hold names (another program's report): line ends and tabs
// stay.
std::string shown_code_page_text(std::string_view text);

// Lines of text for the console (what an ftp client said): line ends and tabs stay, every
// other control byte is escaped as shown_name escapes it.
std::string shown_text(std::string_view text);

}  // namespace platform
