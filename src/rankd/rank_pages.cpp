/*
 * Builds complete HTML pages and JSON texts from song summaries and score rows by joining strings.
 * The HTML builders make a body and hand it to Page, which adds the head, style sheet, header and
 * footer. Page escapes the title and subtitle but inserts the body as it is, so a builder must
 * pass outside text through Html first; the JSON builders quote their strings with Json. Song
 * labels stay unescaped until one of these two steps. The functions work on their arguments alone
 * and share no changing state.
 */
#include "rankd/rank_pages.h"

#include <cstdio>
#include <ctime>

namespace tam::rankd {
namespace {

// Replaces the characters that could end a text or a quoted attribute value. It must run once per
// text: a second pass would escape the ampersands of the first, and the page would show the
// entities themselves.
std::string Html(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned, the bytes of a UTF-8 character (0x80 and up) pass through unchanged; as
  // negative signed values they would fall into the control character branch below.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Holds the backslash, the u, four hex digits and the terminator, seven bytes in all. A
      // newline (10) ends in 000a.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string UtcTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Fills the local tm, whereas gmtime would return a buffer shared by all request threads.
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", &tm);
  return buffer;
}

std::string Grouped(int64_t value) {
  // The sign is taken off first so that it is not counted as a digit; otherwise -123 would come
  // out as "-,123".
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from it to the end are a multiple of three. For
    // 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test of i
    // keeps 123456 from starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// Page writes this into each page, so no second request is needed for it. The class names must
// match those in the builders below. SongPage gives each row the class p plus its place; p1 to p3
// have rules here, and later places keep the plain look.
constexpr const char* kStyle = R"CSS(
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body {
  margin: 0; min-height: 100vh; color: #ecece2;
  font-family: "DejaVu Sans", sans-serif; font-size: 15px;
  background: radial-gradient(ellipse at 50% 0%, #3a2208 0%, #1f1007 45%, #0a0604 100%) fixed;
}
a { color: #ffe2a0; text-decoration: none; }
a:hover { color: #ffffff; text-decoration: underline; }
header {
  padding: 22px 32px 16px; text-align: center;
  background: linear-gradient(#2a1608, #120904); border-bottom: 3px solid #5a3a0e;
  box-shadow: 0 2px 0 #c8973c, 0 6px 18px rgba(0,0,0,.6);
}
header .brand { font-family: "DejaVu Serif", serif; font-size: 13px; letter-spacing: 6px;
  color: #c8973c; text-transform: uppercase; }
h1 { margin: 6px 0 0; font-family: "DejaVu Serif", serif; font-weight: bold; font-size: 30px;
  color: #ffe2a0; text-shadow: 0 2px 0 #5a3a0e, 0 0 14px rgba(200,151,60,.35); }
.sub { margin-top: 4px; color: #b89a6a; font-size: 13px; }
main { max-width: 860px; margin: 28px auto 40px; padding: 0 16px; }
.plate {
  background: linear-gradient(#24160c, #180c06); border: 2px solid #8a6a30; border-radius: 10px;
  box-shadow: inset 0 0 0 1px #3a2a18, inset 0 0 24px rgba(0,0,0,.6), 0 10px 30px rgba(0,0,0,.7);
  padding: 10px 14px 14px;
}
table { width: 100%; border-collapse: separate; border-spacing: 0 4px; }
th { font-family: "DejaVu Serif", serif; font-size: 12px; letter-spacing: 2px; color: #c8973c;
  text-transform: uppercase; text-align: left; padding: 8px 10px 4px; font-weight: normal;
  border-bottom: 1px solid #5a3a0e; }
td { padding: 7px 10px; background: #2a1608; border-top: 1px solid #3a2208;
  border-bottom: 1px solid #120904; }
tr:nth-child(even) td { background: #311a09; }
td:first-child { border-radius: 6px 0 0 6px; }
td:last-child { border-radius: 0 6px 6px 0; }
th.num { text-align: right; }
td.num { text-align: right; font-variant-numeric: tabular-nums;
  font-family: "DejaVu Sans Mono", monospace; }
td.place { width: 54px; text-align: center; font-family: "DejaVu Serif", serif; font-weight: bold;
  color: #c8973c; font-size: 17px; }
tr.p1 td.place { color: #ffe2a0; text-shadow: 0 0 8px rgba(255,226,160,.6); }
tr.p1 td { background: #4a2c0c; }
tr.p2 td.place { color: #e0e0d8; }
tr.p3 td.place { color: #d08a50; }
td.player { font-weight: bold; color: #ecece2; }
.bar { position: relative; height: 10px; min-width: 120px; background: #120904;
  border: 1px solid #5a3a0e; border-radius: 5px; overflow: hidden; }
.bar span { position: absolute; left: 0; top: 0; bottom: 0;
  background: linear-gradient(#ffe2a0, #c8973c 55%, #8a6a30); }
.pct { color: #ffe2a0; font-family: "DejaVu Sans Mono", monospace; width: 52px; text-align: right; }
.when { color: #9a8462; font-size: 12px; }
.empty { text-align: center; color: #b89a6a; padding: 30px 10px; font-style: italic; }
.code { font-family: "DejaVu Sans Mono", monospace; font-size: 11px; color: #7a6446; }
.detail { font-size: 12px; color: #b89a6a; margin-top: 2px; }
.join { margin-top: 22px; padding: 12px 22px 14px; color: #d8c8a8; line-height: 1.5; }
.join h2 { margin: 4px 0 6px; font-family: "DejaVu Serif", serif; font-size: 15px; letter-spacing: 3px;
  color: #c8973c; text-transform: uppercase; font-weight: normal; }
.join ol { margin: 0; padding-left: 22px; }
.join code { color: #ffe2a0; font-family: "DejaVu Sans Mono", monospace; }
nav { margin-bottom: 12px; font-size: 13px; }
nav.pages { text-align: center; margin: 12px 0; font-size: 14px; }
footer { text-align: center; color: #6a5030; font-size: 12px; margin: 0 0 24px; }
)CSS";

std::string Page(const std::string& title, const std::string& subtitle, const std::string& body) {
  std::string page;
  // Makes room for the style sheet and frame besides the body, so that the appends below need not
  // keep reallocating.
  page.reserve(8192 + body.size());
  page += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<title>";
  page += Html(title);
  // The three bytes are a dash in UTF-8, the charset declared above. The space after them also
  // ends the hex escape, which would otherwise take in hex digits that follow.
  page += " \xe2\x80\x94 Tambala Ranking</title><style>";
  page += kStyle;
  page += "</style></head><body><header><div class=\"brand\">Tambala Ranking</div><h1>";
  page += Html(title);
  page += "</h1><div class=\"sub\">";
  page += Html(subtitle);
  page += "</div></header><main>";
  page += body;
  page += "</main><footer>tambala-rankd \xc2\xb7 free software under the <a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">GNU General Public License, version 3 or later</a></footer></body></html>\n";
  return page;
}

// The song codes as the pages name a song without a title.
std::string CodesLabel(const SongSummary& song) {
  const auto& c = song.song_codes;
  char buffer[64];
  // Checks the ranges only, not the length of the month: 2004/2/31 still reads as a date and gives
  // "Song of 2004-02-31".
  if (c[0] >= 1900 && c[0] <= 2999 && c[1] >= 1 && c[1] <= 12 && c[2] >= 1 && c[2] <= 31) {
    std::snprintf(buffer, sizeof buffer, "Song of %04u-%02u-%02u", c[0], c[1], c[2]);
  } else {
    std::snprintf(buffer, sizeof buffer, "Song %u/%u/%u", c[0], c[1], c[2]);
  }
  return buffer;
}

// How a player joins: the game registers the ID with the first score it sends.
std::string JoinSection(const std::string& join_address) {
  // The ID rule told to players here is the one Register enforces in rank_server.cpp, 1 to 32
  // letters or digits, so the two must change together.
  return "<div class=\"plate join\"><h2>How to join</h2><ol>"
         "<li>In Tambala, open <b>Options</b>, choose <b>RANKING SERVER</b> and enter <code>" +
         Html(join_address) +
         "</code>.</li>"
         "<li>Play a ranking song in the mix part. On the result screen press <b>SEND</b> (F3), type an ID "
         "and a password of your own (letters and digits, up to 32 each) and press OK.</li>"
         "<li>The first send registers the ID for you (\u201cRegistered New ID\u201d); later sends need "
         "the same password. The server never sees the password and keeps no key that could sign "
         "for you, so keep it: it is the only key to the ID.</li></ol></div>";
}

std::string CodesJson(const SongSummary& song) {
  return "[" + std::to_string(song.song_codes[0]) + "," + std::to_string(song.song_codes[1]) +
         "," + std::to_string(song.song_codes[2]) + "]";
}

}  // namespace

// The result is unescaped, because callers put it into both HTML and JSON, which escape
// differently.
std::string SongLabel(const SongSummary& song) {
  if (!song.title.empty()) return song.title;
  return CodesLabel(song) + ", size " + std::to_string(song.song_size);
}

std::string SongDetail(const SongSummary& song) {
  // The separator comes with the artist, so a song without one does not start its line with a dot.
  std::string detail = song.artist.empty() ? "" : song.artist + " \xc2\xb7 ";
  return detail + CodesLabel(song) + ", size " + std::to_string(song.song_size);
}

// Expects list.page to be at least 1 and songs already cut to one page; has_next is taken from the
// caller, not worked out from the number of songs. The links are built once and placed both above
// and below the table.
std::string SongsPage(const std::vector<SongSummary>& songs, const SongListPage& list,
                      const std::string& join_address) {
  std::string pages;
  if (list.page > 1) {
    pages += "<a href=\"/?page=" + std::to_string(list.page - 1) + "\">\xe2\x86\x90 Newer songs</a>";
  }
  if (list.has_next) {
    // The dot is needed only between two links: page 2 of 3 shows both, while page 1 shows just
    // the older one.
    if (!pages.empty()) pages += " \xc2\xb7 ";
    pages += "<a href=\"/?page=" + std::to_string(list.page + 1) + "\">Older songs \xe2\x86\x92</a>";
  }
  // Wrapped only when there is a link, so a list of a single page gets no empty bar.
  if (!pages.empty()) pages = "<nav class=\"pages\">" + pages + "</nav>";
  std::string body = pages + "<div class=\"plate\"><table><thead><tr><th>Song</th>"
                     "<th class=\"num\">Players</th><th class=\"num\">Best score</th>"
                     "<th>Best player</th><th>Last play</th></tr></thead><tbody>";
  for (const auto& song : songs) {
    // The code goes into the link as it is; the song route matches exactly 44 lower-case hex
    // digits. Title, artist and player name pass through Html.
    body += "<tr><td><a href=\"/song/" + song.code + "\">" + Html(SongLabel(song)) +
            "</a><div class=\"detail\">" + Html(SongDetail(song)) + "</div><div class=\"code\">" + song.code +
            "</div></td><td class=\"num\">" + std::to_string(song.players) + "</td><td class=\"num\">" +
            Grouped(song.best_score) + "</td><td class=\"player\">" + Html(song.best_player) +
            "</td><td class=\"when\">" + UtcTime(song.last_time) + "</td></tr>";
  }
  if (songs.empty()) {
    // An empty first page means there are no scores at all. A later one was asked for beyond the
    // end of the list, and still carries its link to newer songs.
    body += list.page == 1 ? "<tr><td class=\"empty\" colspan=\"5\">No scores yet. Play a ranking song and "
                             "send your score.</td></tr>"
                           : "<tr><td class=\"empty\" colspan=\"5\">No songs this far down the list.</td></tr>";
  }
  body += "</tbody></table></div>";
  body += pages;
  body += JoinSection(join_address);
  return Page("Songs", "Songs with scores, the newest first \xc2\xb7 page " + std::to_string(list.page), body);
}

// Places are counted from the order of the rows, so these must come best first. Two rows with
// equal scores still get different places.
std::string SongPage(const SongSummary& song, const std::vector<ScoreRow>& rows, const std::string& join_address) {
  std::string body = "<nav><a href=\"/\">\xe2\x86\x90 All songs</a> \xc2\xb7 "
                     "<a href=\"/api/song/" + song.code + "\">JSON</a></nav>"
                     "<div class=\"plate\"><table><thead><tr><th>Place</th><th>Player</th>"
                     "<th class=\"num\">Score</th><th colspan=\"2\">Percent</th><th>Sent</th>"
                     "</tr></thead><tbody>";
  int place = 0;
  for (const auto& row : rows) {
    ++place;
    // Only the bar stops at 100, its full width; the column beside it shows the real number. A
    // percent of 120 gives a full bar and the text 120%.
    const int width = std::min<int>(row.percent, 100);
    body += "<tr class=\"p" + std::to_string(place) + "\"><td class=\"place\">" +
            std::to_string(place) + "</td><td class=\"player\">" + Html(row.player) +
            "</td><td class=\"num\">" + Grouped(row.score) +
            "</td><td><div class=\"bar\"><span style=\"width:" + std::to_string(width) +
            "%\"></span></div></td><td class=\"pct\">" + std::to_string(row.percent) +
            "%</td><td class=\"when\">" + UtcTime(row.time) + "</td></tr>";
  }
  body += "</tbody></table></div>";
  body += JoinSection(join_address);
  // Label and detail are handed over unescaped because Page escapes them. The first number is the
  // rows shown and the second all players of the song, so 50 rows of 80 players read "Top 50 of 80
  // players".
  return Page(SongLabel(song),
              SongDetail(song) + " \xc2\xb7 Top " + std::to_string(rows.size()) + " of " +
                  std::to_string(song.players) + (song.players == 1 ? " player" : " players"),
              body);
}

// Makes the text of the page only; the 404 status is set by the caller.
std::string NotFoundPage(const std::string& what) {
  return Page("Not found", "",
              "<div class=\"plate\"><p class=\"empty\">" + Html(what) +
                  "</p><p style=\"text-align:center\"><a href=\"/\">All songs</a></p></div>");
}

// Scores are written as plain digits and times as Unix seconds, unlike the grouped and formatted
// values of the HTML page, so that programs can read them as numbers.
std::string SongsJson(const std::vector<SongSummary>& songs, const SongListPage& list) {
  std::string out = "{\"songs\":[";
  for (size_t i = 0; i < songs.size(); ++i) {
    const auto& s = songs[i];
    // Written before each element but the first, since JSON allows no comma after the last.
    if (i != 0) out += ',';
    out += "{\"code\":" + Json(s.code) + ",\"title\":" + Json(s.title) + ",\"artist\":" + Json(s.artist) +
           ",\"codes\":" + CodesJson(s) +
           ",\"song_size\":" + std::to_string(s.song_size) + ",\"label\":" + Json(SongLabel(s)) +
           ",\"players\":" + std::to_string(s.players) +
           ",\"best_score\":" + std::to_string(s.best_score) +
           ",\"best_player\":" + Json(s.best_player) +
           ",\"last_time\":" + std::to_string(s.last_time) + "}";
  }
  // Quotes the path here, so that below a missing page can be the bare word null and not a string.
  auto page_path = [](int page) { return Json("/api/songs?page=" + std::to_string(page)); };
  return out + "],\"page\":" + std::to_string(list.page) +
         ",\"previous\":" + (list.page > 1 ? page_path(list.page - 1) : "null") +
         ",\"next\":" + (list.has_next ? page_path(list.page + 1) : "null") + "}\n";
}

// Place comes from the order of the rows, as in SongPage, and percent is not cut at 100. With no
// rows, scores is an empty array.
std::string SongJson(const SongSummary& song, const std::vector<ScoreRow>& rows) {
  std::string out = "{\"code\":" + Json(song.code) + ",\"title\":" + Json(song.title) +
                    ",\"artist\":" + Json(song.artist) + ",\"codes\":" + CodesJson(song) +
                    ",\"song_size\":" + std::to_string(song.song_size) +
                    ",\"label\":" + Json(SongLabel(song)) +
                    ",\"players\":" + std::to_string(song.players) + ",\"scores\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (i != 0) out += ',';
    out += "{\"place\":" + std::to_string(i + 1) + ",\"player\":" + Json(r.player) +
           ",\"score\":" + std::to_string(r.score) + ",\"percent\":" + std::to_string(r.percent) +
           ",\"time\":" + std::to_string(r.time) + "}";
  }
  return out + "]}\n";
}

}  // namespace tam::rankd
