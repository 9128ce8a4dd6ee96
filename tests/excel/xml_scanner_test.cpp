// The reader's own scanner against expat: whatever the scanner reads, expat
// reads with the same events (names, namespaces, prefixes, tag offsets,
// attributes, text); whatever expat refuses, the scanner does not read.

#include "excel/xlsx/xml_reader.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/notice_workbooks.h"
#include "excel_fixtures/raw_workbooks.h"
#include "platform/files.h"
#include "producer_workbooks.h"
#include "support/source_tree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace orvane::excel::xlsx {
namespace {

// Every event written out; adjacent pieces of text as one.
class Recorder final : public XmlHandler {
  public:
    // Lags behind the reading by the text gathered since the last tag, so end_text has to be
    // called before this is compared.
    std::string events;

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader& reader) override
    {
        // Text is written out before the tag that ends it; otherwise it would appear after that
        // tag in the log.
        end_text();
        events += "<" + describe(name, reader);
        attributes.for_each([this](std::string_view attribute, std::string_view value) {
            events += " ";
            events += attribute;
            events += "=[";
            events += value;
            events += "]";
        });
        events += ">\n";
    }

    void end_element(const XmlName& name, XmlReader& reader) override
    {
        end_text();
        events += "</" + describe(name, reader) + ">\n";
    }

    // Only gathers. Two parsers may hand over the same text in different pieces, for instance
    // split at line ends or references, and that split must not count as a difference.
    void characters(std::string_view text) override { text_ += text; }

    // Public because the text before an error, or after the last tag, has no later tag to flush
    // it; both reading functions call this once the reader has stopped. Empty text leaves no
    // event.
    void end_text()
    {
        if (!text_.empty())
            events += "text [" + text_ + "]\n";
        text_.clear();
    }

  private:
    // Asks the reader for the prefix and the tag's place, which are those of the tag being
    // reported, so it is called from inside the two tag callbacks only. With the offset and length
    // in the log, two readings agree only if they also place each tag alike.
    static std::string describe(const XmlName& name, XmlReader& reader)
    {
        return std::string(name.local) + " ns " + std::to_string(static_cast<int>(name.ns)) + " prefix [" +
               std::string(reader.element_prefix()) + "] at " + std::to_string(reader.tag_offset()) + "+" +
               std::to_string(reader.tag_length());
    }

    // Text since the last tag. Comments, processing instructions and the edges of CDATA sections
    // leave no event here, so the text on both sides of them runs together.
    std::string text_;
};

// The outcomes are: read to the end; declined, where scan returned false; and failed, where an
// XmlError was thrown. Reading with expat gives only the first or the last.
enum class How { read, declined, failed };

// `error` is filled only for a failed reading. `events` is filled in every case and then holds
// what was reported before the stop.
struct Reading {
    How how = How::read;
    std::string events;
    std::string error;
};

Reading read_with_expat(std::string_view document)
{
    Recorder recorder;
    XmlReader reader(recorder);
    Reading reading;
    try {
        // The whole document goes in as one piece, marked as the last, so an unfinished document
        // is refused here instead of waiting for more.
        reader.feed(std::span<const char>(document.data(), document.size()), true);
    } catch (const XmlError& error) {
        reading.how = How::failed;
        reading.error = error.what();
    }
    // Placed after the catch so that text reported before an error is part of the log too.
    recorder.end_text();
    reading.events = recorder.events;
    return reading;
}

// Read in two pieces, cut at `cut` (the whole document when it is 0).
Reading read_with_scanner(std::string_view document, std::size_t cut = 0)
{
    // Written over as they are read.
    std::string first(document.substr(0, cut ? cut : document.size()));
    // With a cut of 0 this piece is empty and the first holds everything. Both strings own copies,
    // because scan writes into the spans it is given, and both have to outlive the scan.
    std::string second(cut ? document.substr(cut) : std::string_view());
    const std::span<char> pieces[] = {first, second};
    Recorder recorder;
    XmlReader reader(recorder);
    Reading reading;
    try {
        reading.how = reader.scan(pieces) ? How::read : How::declined;
    } catch (const XmlError& error) {
        reading.how = How::failed;
        reading.error = error.what();
    }
    recorder.end_text();
    reading.events = recorder.events;
    return reading;
}

// The scanner never reads what expat refuses, and what it reads (or stops
// at by the rules of namespaces) expat reads alike, whole or in two pieces
// cut before markup. Returns how it went.
How expect_agreement(std::string_view document, std::size_t cut = 0)
{
    // Expat reads the document whole even when the scanner gets it in two pieces, so the place of
    // the cut must not show in events or tag offsets.
    const Reading expat = read_with_expat(document);
    const Reading scanner = read_with_scanner(document, cut);
    // Nothing is checked for a declined document, so a scanner that declined everything would pass
    // here. Callers therefore look at the returned value or count the documents that were read.
    if (scanner.how == How::read) {
        EXPECT_EQ(expat.how, How::read) << expat.error;
        EXPECT_EQ(scanner.events, expat.events);
    } else if (scanner.how == How::failed) {
        // A refusal by the scanner has to be expat's own: the same message, after the same events.
        EXPECT_EQ(expat.how, How::failed);
        EXPECT_EQ(scanner.error, expat.error);
        EXPECT_EQ(scanner.events, expat.events);
    }
    return scanner.how;
}

// These two are joined into READ_ALIKE during start-up and so have to stay above it.
const std::string MAIN = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const std::string STRICT = R"(xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main")";

// Documents of every construct the scanner reads itself.
const std::vector<std::string> READ_ALIKE = {
    "<a/>",
    "<a></a>",
    "<a ></a >",
    "<?xml version=\"1.0\"?><a/>",
    "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<a/>\n",
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><a/>",
    "\xEF\xBB\xBF<a/>",
    "<worksheet " + MAIN + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>",
    "<x:worksheet " + STRICT + "><x:sheetData/><y:ext xmlns:y=\"urn:y\"><x:c/></y:ext></x:worksheet>",
    "<a xmlns:p='urn:p' p:q='1' xml:space=\"preserve\"><p:b xmlns:p='urn:other'/><p:c/><:d/></a>",
    "<a x='\"' y=\"'\" z = \"1\"\tw\n=\n'2'/>",
    "<a x=\"1&amp;2&lt;3&gt;4&quot;5&apos;6\" y=\"&#65;&#x42;&#x10FFFF;&#0000000009;\"/>",
    "<a x=\"tab\tlf\ncr\rcrlf\r\nspace end\" y=\"&#9;&#10;&#13;\" z=\"]]>&#x20;>\"/>",
    "<a>text &amp; &lt;b&gt; &#x1F600; &#233; &#13; end</a>",
    "<a>line\r\nbreaks\rand\n\nmore\r</a>",
    "<a><![CDATA[<b>&amp;]]]]><![CDATA[>\r\n\r]]>after</a>",
    "<a>]] ] ]> > \" '</a>",
    "<a><!-- a comment - with a dash --><!----><?pi data ?><?pi?><?xml-stylesheet href='x'?></a>",
    "<!-- before --><?before?>\n<a/><!-- after --><?after x?> \r\n",
    "<a>\xC2\xA0 \xE2\x82\xAC \xEF\xBF\xBD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xB7\x90 \x7F \xC2\x85</a>",
    "<a x=\"\xED\x9F\xBF\xEE\x80\x80\"/>",
    "<a.b-c_d x.y-z_1=\"\"><a.b-c_d/></a.b-c_d>",
    "<a><b><c><d><e>deep</e></d></c></b></a>",
    "<a xmlns=\"urn:a\"><b xmlns=\"\"><c/></b><d/></a>",
    // The rules of namespaces stop both alike.
    "<a><p:b/></a>",
    "<a><e:/></a>",
    "<a xmlns:p=\"\"/>",
};

// Malformed documents: expat refuses them and the scanner reads none.
const std::vector<std::string> MALFORMED = {
    "",
    "   ",
    "<a>",
    "<a></b>",
    "<a></a><b/>",
    "<a/>text",
    "text<a/>",
    "<a x=\"1\" x=\"2\"/>",
    "<a x=\"1\"y=\"2\"/>",
    "<a x=1/>",
    "<a x/>",
    "<a x=\"<\"/>",
    "<a x=\"&\"/>",
    "<a x=\"&bogus;\"/>",
    "<a>&bogus;</a>",
    "<a>&#0;</a>",
    "<a>&#xD800;</a>",
    "<a>&#xFFFE;</a>",
    "<a>&#x110000;</a>",
    "<a>&#;</a>",
    "<a>&#x;</a>",
    "<a>&#12a;</a>",
    "<a>&#X43;</a>",
    "<a>&amp</a>",
    "<a>]]></a>",
    "<a>\x01</a>",
    std::string("<a>\0</a>", 8),
    "<a x=\"\x1F\"/>",
    "<a>\x80</a>",
    "<a>\xC0\x80</a>",
    "<a>\xC3</a>",
    "<a>\xC3\x28</a>",
    "<a>\xE0\x80\x80</a>",
    "<a>\xED\xA0\x80</a>",
    "<a>\xEF\xBF\xBE</a>",
    "<a>\xEF\xBF\xBF</a>",
    "<a>\xF0\x80\x80\x80</a>",
    "<a>\xF4\x90\x80\x80</a>",
    "<a>\xF5\x80\x80\x80</a>",
    "<a>\xFF</a>",
    "<a><!-- -- --></a>",
    "<a><!-- --->",
    "<a><!-- </a>",
    "<a><?xml version=\"1.0\"?></a>",
    "<a><?XmL x?></a>",
    "<a><?pi</a>",
    "<a><?pi-x?></a><?>",
    "<a><![CDATA[ </a>",
    "<a><!DOCTYPE a></a>",
    "<a><!ELEMENT a ANY></a>",
    "< a/>",
    "<a/ >",
    "<1a/>",
    "<a></ a>",
    "<a><b></a></b>",
    "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
    " <?xml version=\"1.0\"?><a/>",
    "<?xml encoding=\"UTF-8\"?><a/>",
    "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
    "<a xmlns:p=\"urn:p\"><p:b></b></a>",
};

// Well formed, but left to expat: the scanner reads no DOCTYPE, no other
// encoding and no name with a byte beyond ASCII.
const std::vector<std::string> LEFT_TO_EXPAT = {
    "<!DOCTYPE a><a/>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    "<?xml version=\"1.1\"?><a/>",
    "<\xEC\x85\x80/>",
    "<a \xC3\xA9=\"1\"/>",
};

TEST(XmlScanner, ReadsEveryConstructAsExpatReadsIt)
{
    for (const std::string& document : READ_ALIKE) {
        SCOPED_TRACE(document);
        // Not compared with `read`, because the last three documents of the list break the rules
        // of namespaces and are expected to fail, with the same error from both.
        EXPECT_NE(expect_agreement(document), How::declined);
        // Cut before any markup inside the root, as a chunk of rows is
        // read between the tags of its frame.
        for (std::size_t cut = document.find("><"); cut != std::string::npos; cut = document.find("><", cut + 1)) {
            SCOPED_TRACE("cut at " + std::to_string(cut + 1));
            // The match begins at the '>', so the second piece starts one byte later, at the '<'.
            // In <a></a> the match is at 2 and the pieces are <a> and </a>. Adding one also keeps
            // the cut from being 0, which would mean no cut.
            expect_agreement(document, cut + 1);
        }
    }
}

TEST(XmlScanner, StopsAtAPieceThatDoesNotBeginWithMarkup)
{
    const std::string document = "<a><b>text</b></a>";
    // The offsets are 6 at "text", 7 inside it, 10 at </b> and 4 inside the tag <b>. Only the cut
    // at 10 gives a second piece that begins with '<'. The first piece may end in text, as it does
    // there.
    EXPECT_EQ(read_with_scanner(document, document.find("text")).how, How::declined);
    EXPECT_EQ(read_with_scanner(document, document.find("ext")).how, How::declined);
    EXPECT_EQ(read_with_scanner(document, document.find("</b>")).how, How::read);
    EXPECT_EQ(read_with_scanner(document, document.find("b>")).how, How::declined);
}

TEST(XmlScanner, ReadsNothingExpatRefuses)
{
    for (const std::string& document : MALFORMED) {
        SCOPED_TRACE(document);
        // Checks the list itself: a document that expat reads does not belong among the malformed
        // ones.
        EXPECT_EQ(read_with_expat(document).how, How::failed);
        // Declined and failed are both right here; what must not happen is that the scanner reads
        // the document to its end.
        EXPECT_NE(read_with_scanner(document).how, How::read);
    }
    for (const std::string& document : LEFT_TO_EXPAT) {
        SCOPED_TRACE(document);
        EXPECT_EQ(read_with_expat(document).how, How::read);
        // Here it has to be declined and not failed, since a failure would refuse a document that
        // expat reads.
        EXPECT_EQ(read_with_scanner(document).how, How::declined);
    }
}

TEST(XmlScanner, RefusesNoTokenExpatPassesAndPassesNoneExpatRefuses)
{
    // The 100 bytes leave room for the rest of the tag, <a x=" and "/>, which is nine bytes, so
    // the whole tag stays within the limit.
    const std::string attribute(MAX_XML_TOKEN_BYTES - 100, 'x');
    EXPECT_EQ(expect_agreement("<a x=\"" + attribute + "\"/>"), How::read);
    const std::string long_attribute(MAX_XML_TOKEN_BYTES + 70'000, 'x');
    EXPECT_EQ(read_with_expat("<a x=\"" + long_attribute + "\"/>").how, How::failed);
    // The scanner leaves the overlong tag to expat, which refuses it, and does not raise an error
    // of its own.
    EXPECT_EQ(read_with_scanner("<a x=\"" + long_attribute + "\"/>").how, How::declined);
    // Text may be far longer than the limit on a token, because it can be handed on piece by piece
    // without waiting for its end.
    const std::string text(3 * MAX_XML_TOKEN_BYTES, 'x');
    EXPECT_EQ(expect_agreement("<a>" + text + "</a>"), How::read);
    // Each ']' could be the start of "]]>", so this long run shows that the check for that
    // sequence does not hold the text back as one token.
    EXPECT_EQ(expect_agreement("<a><![CDATA[" + text + "]]>" + std::string(text.size(), ']') + "</a>"), How::read);
    // Expat hands nothing on for white space around the root or an empty
    // CDATA section: a run of them with what follows counts as one token.
    const std::string blanks(MAX_XML_TOKEN_BYTES * 6 / 10, ' ');
    // An empty section is 12 bytes long and there are a sixth of the limit of them, which makes
    // about twice the limit in all.
    std::string empty_sections = "<a>";
    for (std::size_t i = 0; i < MAX_XML_TOKEN_BYTES / 6; ++i)
        empty_sections += "<![CDATA[]]>";
    empty_sections += "</a>";
    // A run of blanks is six tenths of the limit, so one fits but two make 1.2 times the limit.
    // Each document, the empty sections aside, has two runs with nothing handed on between them.
    for (const std::string& document :
         {blanks + blanks + "<a/>", "<a/>" + blanks + blanks, empty_sections, blanks + "<a x='" + blanks + "'/>",
          "<a/>" + blanks + "<!--" + blanks + "-->", "<?pi?>\r\n" + blanks + "\n" + blanks + "<a/>"}) {
        // The trace is cut to 40 bytes because these documents are longer than a whole token may
        // be.
        SCOPED_TRACE(document.substr(0, 40));
        EXPECT_EQ(read_with_expat(document).how, How::failed);
        EXPECT_EQ(read_with_scanner(document).how, How::declined);
    }
    // Three runs, 1.8 times the limit together, are fine here: the tags of the root stand between
    // them, and the middle one is text that is handed on.
    EXPECT_EQ(expect_agreement(blanks + "<a>" + blanks + "</a>" + blanks), How::read);
}

// Every XML part of the workbooks the tests are built from.
TEST(XmlScanner, ReadsEveryPartOfTheTestWorkbooksAsExpatReadsThem)
{
    std::vector<std::vector<fixtures::RawZipEntry>> packages = {
        testing::prefixed_package(fixtures::worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"), std::nullopt),
        testing::shortcut_package(),
        testing::as_strict(testing::shortcut_package()),
        fixtures::workbook_entries({{"sheet", fixtures::worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                                                      R"(<mergeCells count="0"/>)")}}),
    };
    std::vector<Bytes> containers;
    for (const auto& package : packages)
        containers.push_back(fixtures::build_zip(package));
    const auto folder = std::filesystem::temp_directory_path() / ("orvane-scanner-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    fixtures::write_fixture_workbook(folder / "employment.xlsx", {fixtures::employment_notice_sheet(300)});
    fixtures::write_fixture_workbook(folder / "industrial.xlsx", {fixtures::industrial_notice_sheet(300)});
    containers.push_back(platform::read_file(folder / "employment.xlsx"));
    containers.push_back(platform::read_file(folder / "industrial.xlsx"));
    // The folder can go at this point because both workbooks are already held in memory.
    std::filesystem::remove_all(folder);
    containers.push_back(platform::read_file(testing::source_file("resources/monthly-report-template-v1.xlsx")));
    int parts = 0;
    for (const Bytes& bytes : containers) {
        const ZipArchive archive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        for (std::size_t entry = 0; entry < archive.entries().size(); ++entry) {
            const std::string& name = archive.entries()[entry].name;
            // The package's other entries are not XML; the relationship parts are, though their
            // names end in .rels.
            if (!name.ends_with(".xml") && !name.ends_with(".rels"))
                continue;
            SCOPED_TRACE(name);
            // Agreement alone would let a declined part through, so the result is compared with
            // `read`: the scanner has to manage each of these parts without expat.
            EXPECT_EQ(expect_agreement(archive.inflate(entry)), How::read);
            ++parts;
        }
    }
    // Guards against a loop that finds no parts and so checks nothing.
    EXPECT_GT(parts, 20);
}

// Mutated documents, from a fixed seed: bytes replaced by ones that matter
// to XML, inserted, removed, and runs copied elsewhere.
TEST(XmlScanner, AgreesWithExpatOnMutatedDocuments)
{
    constexpr std::string_view ALPHABET = "<>&;#x\"'=/!?-[]: \t\r\nazAZ09.";
    // Control bytes, lead bytes and continuation bytes from the edges of what UTF-8 allows, so
    // that a few edits can make or break a sequence.
    constexpr unsigned char HIGH_BYTES[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xA0, 0xBF, 0xC0, 0xC2, 0xC3, 0xDF,
                                            0xE0, 0xED, 0xEF, 0xBE, 0xF0, 0xF4, 0x8F, 0x90, 0xF5, 0xFF};
    // The standard fixes this engine's sequence but not how a distribution uses it, so another
    // standard library may make other documents from the same seed.
    std::mt19937 random(20240105);
    // Gives 0 to n - 1. `n` must not be 0, as n - 1 would wrap to the largest value.
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto any_byte = [&]() -> char {
        return pick(4) == 0 ? static_cast<char>(HIGH_BYTES[pick(sizeof HIGH_BYTES)]) : ALPHABET[pick(ALPHABET.size())];
    };
    // Counted because expect_agreement passes a declined document unchecked. More than 20,000 / 20
    // = 1,000 documents have to be read for the test to pass.
    int read = 0;
    constexpr int ROUNDS = 20'000;
    for (int round = 0; round < ROUNDS; ++round) {
        std::string document = READ_ALIKE[pick(READ_ALIKE.size())];
        // One to three edits. The loop also ends when an edit has removed everything, because
        // there is no position to pick in an empty document.
        for (std::size_t edits = 1 + pick(3); edits > 0 && !document.empty(); --edits) {
            const std::size_t at = pick(document.size());
            switch (pick(4)) {
            case 0:
                document[at] = any_byte();
                break;
            case 1:
                document.insert(document.begin() + static_cast<std::ptrdiff_t>(at), any_byte());
                break;
            case 2:
                document.erase(at, 1 + pick(3));
                break;
            default:
                document.insert(pick(document.size()), document.substr(at, 1 + pick(8)));
            }
        }
        SCOPED_TRACE(document);
        // The search starts at 1 or later, so a cut found here is never 0 and the first piece is
        // never empty.
        const std::size_t markup = document.empty() ? std::string::npos : document.find('<', 1 + pick(document.size()));
        // Odd rounds read in two pieces where a later '<' exists; even rounds read the document
        // whole, which is what 0 asks for.
        const How how = expect_agreement(document, round % 2 && markup != std::string::npos ? markup : 0);
        if (how == How::read)
            ++read;
        // Stops at the first document that fails, so that its trace is not buried under those of
        // thousands of later rounds.
        if (::testing::Test::HasFailure())
            break;
    }
    // Most mutations leave a document the scanner reads or refuses itself.
    EXPECT_GT(read, ROUNDS / 20);
}

// Documents built at random from the pieces XML is made of, each one that
// the scanner reads or must refuse: names with prefixes, namespace
// declarations, attributes of either quote, references of every kind and
// range, UTF-8 at the edges of what is allowed, line ends, CDATA, comments,
// processing instructions, and now and then a byte out of place.
class DocumentMaker {
  public:
    // `bad` has to be at least 1, since chance() subtracts one from it.
    DocumentMaker(std::uint32_t seed, unsigned bad) : random_(seed), bad_(bad) {}

    // Follows the order XML asks for: byte order mark, declaration, then comments and the like
    // around a single root. The root always adds at least four bytes, as in <a/>, and mutate()
    // takes away two at most, so the result is never empty and the caller may pick a position in
    // it.
    std::string document()
    {
        std::string out;
        if (chance(8))
            out += "\xEF\xBB\xBF";
        if (chance(2))
            out += one_of(DECLARATIONS);
        misc(out);
        element(out, 0);
        misc(out);
        if (chance(3))
            mutate(out);
        return out;
    }

    // Public so that the test can draw its cut from the same sequence; the seed then fixes the
    // documents and the cuts together.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  private:
    // Sound declarations stand beside ones with no version, another version or encoding, or no
    // space between two attributes.
    static constexpr std::string_view DECLARATIONS[] = {
        "<?xml version=\"1.0\"?>",
        "<?xml version='1.0' encoding='UTF-8'?>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n",
        "<?xml\tversion = \"1.0\"\rencoding=\"Utf-8\"\n?>",
        "<?xml version=\"1.0\" encoding=\"UTF8\"?>",
        "<?xml version=\"1.0\" encoding=\"us-ascii\"?>",
        "<?xml version=\"1.0\"standalone=\"no\"?>",
        "<?xml version=\"1.1\"?>",
        "<?xml  version=\"1.0\" ?>",
        "<?xml version=\"1.0\" standalone='no' ?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>",
        "<?xml ?>",
    };
    // The prefixes x, p and y are bound only if an element happens to draw the matching xmlns
    // attribute, so many names break the rules of namespaces. Others have a colon at an end or two
    // of them, a byte beyond ASCII, or a first character no name may begin with.
    static constexpr std::string_view NAMES[] = {
        "a",  "b",  "row", "c",     "x:row", "x:c",     "p:a", "y:b",      "_u",        "a.b", "a-b",
        "a1", ":a", "a:",  "a:b:c", "xml:a", "xmlns:a", "A",   "\xC3\xA9", "a\xC3\xA9", "1a",  "-a",
    };
    static constexpr std::string_view ATTRIBUTE_NAMES[] = {
        "r",       "t",       "s",     "x:r", "p:q", "xml:space", "xmlns",  "xmlns:x",
        "xmlns:p", "xmlns:y", "a:b:c", ":r",  "r:",  "xmlns:",    "xmlnsx", "\xC3\xA9",
    };
    // The last one ends in a reference to the letter n, so its value is the main namespace once
    // references are replaced. Matching the raw bytes would miss it. The empty one may undo a
    // default namespace but may not be bound to a prefix.
    static constexpr std::string_view URIS[] = {
        "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
        "http://purl.oclc.org/ooxml/spreadsheetml/main",
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
        "urn:other",
        "",
        "urn:a&amp;b",
        "http://schemas.openxmlformats.org/spreadsheetml/2006/mai&#x6E;",
    };
    // Pieces of text, of attribute values, of CDATA, comments and PIs.
    static constexpr std::string_view PIECES[] = {
        "plain",
        " ",
        "\t",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        ">",
        "]",
        "]]",
        "]]>",
        "]>",
        "'",
        "\"",
        "=",
        "/",
        "?",
        "-",
        "--",
        "->",
        "?>",
        "<",
        "&",
        ";",
        "#",
        "&amp;",
        "&lt;",
        "&gt;",
        "&quot;",
        "&apos;",
        "&AMP;",
        "&amp",
        "&nbsp;",
        "&#65;",
        "&#x41;",
        "&#X41;",
        "&#x4a;",
        "&#x4A;",
        "&#9;",
        "&#10;",
        "&#13;",
        "&#32;",
        "&#0;",
        "&#8;",
        "&#x1F;",
        "&#127;",
        "&#xD7FF;",
        "&#xD800;",
        "&#xDFFF;",
        "&#xE000;",
        "&#xFFFD;",
        "&#xFFFE;",
        "&#xFFFF;",
        "&#x10000;",
        "&#x10FFFF;",
        "&#x110000;",
        "&#1114111;",
        "&#1114112;",
        "&#00000000065;",
        "&#x0000000041;",
        "&#000000000065;",
        "&#4294967361;",
        "&#x100000041;",
        "&#;",
        "&#x;",
        "&#-1;",
        "&# 65;",
        "&#65 ;",
        "&#6a;",
        "&#xg;",
        "&#60;",
        "&#38;",
        "\xC2\x80",
        "\xC2\xA0",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBD",
        "\xEF\xBF\xBE",
        "\xEF\xBF\xBF",
        "\xEF\xB7\x90",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xE0\x80\xAF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x80\x80\xAF",
        "\xF0\x8F\xBF\xBF",
        "\xF5\x80\x80\x80",
        "\x80",
        "\xBF",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xC3",
        "\xFE",
        "\xFF",
        "\x7F",
        "\x01",
        "\x1F",
        "\x0B",
        "\x0C",
        std::string_view("\0", 1),
        "\xEC\x95\x88\xEB\x85\x95",
    };

    // Pieces no place refuses on its own; side by side a few make "]]>"
    // or "?>".
    static constexpr std::string_view FINE[] = {
        "plain",
        " ",
        "\t",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        ">",
        "]",
        "'",
        "\"",
        "=",
        "/",
        "?",
        ";",
        "#",
        "&amp;",
        "&lt;",
        "&gt;",
        "&quot;",
        "&apos;",
        "&#65;",
        "&#x41;",
        "&#x4a;",
        "&#9;",
        "&#10;",
        "&#13;",
        "&#32;",
        "&#127;",
        "&#xD7FF;",
        "&#xE000;",
        "&#xFFFD;",
        "&#x10000;",
        "&#x10FFFF;",
        "&#1114111;",
        "&#00000000065;",
        "&#60;",
        "&#38;",
        "\xC2\x80",
        "\xC2\xA0",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBD",
        "\xEF\xB7\x90",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\x7F",
        "\xEC\x95\x88\xEB\x85\x95",
    };

    bool chance(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_) == 0; }
    template <std::size_t N> std::string_view one_of(const std::string_view (&list)[N]) { return list[pick(N)]; }

    std::string spaces()
    {
        // The empty entry leaves the space out now and then, which matters where the callers use
        // this between parts of a tag.
        static constexpr std::string_view SPACES[] = {"", " ", "  ", "\t", "\n", "\r", "\r\n"};
        return std::string(SPACES[pick(std::size(SPACES))]);
    }

    // Joins 0 to `most` pieces. A third of them are the letter t; of the rest, one in bad_ comes
    // from the full list. With bad_ at 40 that is one piece in 60, so most documents are not
    // spoilt by a bad piece.
    std::string pieces(std::size_t most)
    {
        std::string out;
        for (std::size_t n = pick(most + 1); n > 0; --n)
            out += chance(3) ? std::string("t") : std::string(chance(bad_) ? one_of(PIECES) : one_of(FINE));
        return out;
    }

    // Adds up to two items of the kinds allowed outside the root. No plain text is added, because
    // it would make the document malformed.
    void misc(std::string& out)
    {
        for (std::size_t n = pick(3); n > 0; --n) {
            switch (pick(4)) {
            case 0:
                out += spaces();
                break;
            case 1:
                out += "<!--" + pieces(4) + "-->";
                break;
            case 2:
                out += instruction();
                break;
            default:
                out += "\r\n";
            }
        }
    }

    std::string instruction()
    {
        // The target xml is reserved in any mix of cases, while xmlx and xml-stylesheet only begin
        // like it and are allowed.
        static constexpr std::string_view TARGETS[] = {"pi",  "xml-stylesheet", "a:b", "xml",     "XML",
                                                       "xMl", "xmlx",           "x",   "\xC3\xA9"};
        std::string out = "<?" + std::string(one_of(TARGETS));
        // Without the space, the first piece runs into the target: pi and plain become the longer
        // target piplain, while a piece such as = breaks the instruction.
        if (chance(2))
            out += (chance(4) ? "" : " ") + pieces(3);
        return out + "?>";
    }

    std::string attributes()
    {
        std::string out;
        for (std::size_t n = pick(4); n > 0; --n) {
            const std::string_view name = one_of(ATTRIBUTE_NAMES);
            // A name that begins with xmlns gets a namespace for its value. That includes xmlnsx,
            // which declares nothing and is an ordinary attribute.
            std::string value = name.starts_with("xmlns") ? std::string(one_of(URIS)) : pieces(4);
            const char quote = chance(2) ? '"' : '\'';
            // One time in twelve the fixed space is left out, though spaces() usually puts one
            // there anyway. The value may contain the quote that surrounds it and then ends early,
            // and a name may come up twice in one tag.
            out += (chance(12) ? "" : " ") + spaces() + std::string(name) + spaces() + "=" + spaces() + quote + value +
                   quote;
        }
        return out;
    }

    void element(std::string& out, int depth)
    {
        const std::string name(one_of(NAMES));
        out += "<" + name + attributes() + spaces();
        if (chance(4)) {
            out += "/>";
            // An empty element has no content and no end tag, so nothing more may be added.
            return;
        }
        out += ">";
        // Up to four children above depth 3 and at most one at depth 3, which keeps the documents
        // small.
        for (std::size_t n = pick(depth < 3 ? 5 : 2); n > 0; --n) {
            switch (pick(7)) {
            case 0:
                // Ends the recursion: an element at depth 3 gets no child elements, and this
                // choice then adds nothing.
                if (depth < 3)
                    element(out, depth + 1);
                break;
            case 1:
                out += "<![CDATA[" + pieces(4) + "]]>";
                break;
            case 2:
                out += "<!--" + pieces(3) + "-->";
                break;
            case 3:
                out += instruction();
                break;
            default:
                out += pieces(5);
            }
        }
        // One time in thirty the end tag draws its name afresh, which nearly always makes it the
        // wrong one.
        out += "</" + (chance(30) ? std::string(one_of(NAMES)) : name) + spaces() + ">";
    }

    // Changes one place in a document that must not be empty: a byte replaced, a byte inserted, or
    // one or two removed. Near the end, erase takes only what is left.
    void mutate(std::string& document)
    {
        static constexpr std::string_view BYTES = "<>&;#x\"'=/!?-[]: \t\r\nazAZ09.\x80\xC3\xEF\xF0";
        const std::size_t at = pick(document.size());
        switch (pick(3)) {
        case 0:
            document[at] = BYTES[pick(BYTES.size())];
            break;
        case 1:
            document.insert(document.begin() + static_cast<std::ptrdiff_t>(at), BYTES[pick(BYTES.size())]);
            break;
        default:
            document.erase(at, 1 + pick(2));
        }
    }

    // Each draw moves this on, so adding, removing or reordering draws changes every later
    // document of the same seed.
    std::mt19937 random_;
    unsigned bad_; // one piece in this many is any piece
};

TEST(XmlScanner, AgreesWithExpatOnGeneratedDocuments)
{
    DocumentMaker maker(20270104, 40);
    int read = 0;
    int declined = 0;
    constexpr int ROUNDS = 30'000;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string document = maker.document();
        SCOPED_TRACE(document);
        // A failed reading goes into neither count below; expect_agreement has already held it
        // against expat's error.
        const How how = expect_agreement(document);
        read += how == How::read;
        declined += how == How::declined;
        // And in two pieces, cut before any '<' but the first.
        if (const std::size_t cut = document.find('<', 1 + maker.pick(document.size())); cut != std::string::npos) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // Only agreement matters for the cut reading. Its result is left out of the counts,
            // which stand for whole documents.
            expect_agreement(document, cut);
        }
        if (::testing::Test::HasFailure())
            break;
    }
    // The pieces make both documents the scanner reads and ones it leaves.
    EXPECT_GT(read, ROUNDS / 20);
    // Both counts have to pass 30,000 / 20 = 1,500. If too few documents were declined, the pieces
    // would no longer be reaching the constructs that the scanner leaves to expat.
    EXPECT_GT(declined, ROUNDS / 20);
}

} // namespace
} // namespace orvane::excel::xlsx
