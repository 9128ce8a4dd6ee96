#include "excel/xlsx/row_chunks.h"

#include "common/parallel.h"
#include "excel/xlsx/inflate_thread.h"
#include "excel/xlsx/xml_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::excel::xlsx {

namespace {

// A chunk of rows parsed on its own: what it read and the texts it added.
struct RowChunk {
    std::string xml;
    std::unique_ptr<SharedStrings> strings;
    std::optional<Sheet> sheet;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> added_text_cells;
    std::exception_ptr failure;
    bool done = false;
};

// What a chunk of rows is read inside: the part's sheetData under a root,
// named as the part names them, with every namespace binding in scope
// where the rows begin, so that each name in the rows resolves as it does
// in the part.
struct ChunkFrame {
    std::string open;
    std::string close;
};

void parse_chunk(RowChunk& chunk, const SheetReadContext& shared, const ChunkFrame& frame) noexcept
{
    try {
        chunk.strings = std::make_unique<SharedStrings>();
        chunk.sheet.emplace(std::string(), SheetSource{}, *chunk.strings);
        const SheetReadContext context{*chunk.strings, shared.stored_strings, shared.styles, shared.date1904,
                                       shared.limits};
        SheetHandler handler(context, *chunk.sheet, SheetHandler::Scope::rows_only);
        XmlReader reader(handler);
        // Read by the reader's own scanner where the rows lie, between
        // copies of the frame (the scanner writes over what it reads). A
        // chunk it stops at fails, and the part is read in one pass, which
        // reads it or tells the error.
        std::string open = frame.open;
        std::string close = frame.close;
        const std::span<char> pieces[] = {open, chunk.xml, close};
        if (!reader.scan(pieces))
            throw XmlError("row chunk left to one pass");
        chunk.added_text_cells = handler.added_text_cells();
    } catch (...) {
        chunk.failure = std::current_exception();
    }
}

// Worker threads that parse the chunks handed to them and give them back in
// the order they came; a chunk no worker has taken when it is wanted, for
// want of threads that started, is parsed by the thread that wants it. The
// threads are always joined when it goes. The frame is settled before the
// first chunk is submitted.
class ChunkParsers {
  public:
    ChunkParsers(unsigned count, const SheetReadContext& context, const ChunkFrame& frame)
        : context_(context), frame_(frame), workers_(count, [this](std::size_t) { work(); })
    {
    }
    // The threads are told to stop here and joined by workers_, the member
    // that goes first.
    ~ChunkParsers()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
    }
    ChunkParsers(const ChunkParsers&) = delete;
    ChunkParsers& operator=(const ChunkParsers&) = delete;

    std::size_t in_flight()
    {
        const std::lock_guard lock(mutex_);
        return chunks_.size();
    }

    void submit(std::string xml)
    {
        auto chunk = std::make_unique<RowChunk>();
        chunk->xml = std::move(xml);
        {
            const std::lock_guard lock(mutex_);
            chunks_.push_back(std::move(chunk));
        }
        work_ready_.notify_one();
    }

    // Whether a chunk failed, joined or not: the read is given up at once.
    bool any_failed()
    {
        const std::lock_guard lock(mutex_);
        return any_failed_;
    }

    // The chunk submitted first of those not yet taken, once it is parsed.
    std::unique_ptr<RowChunk> take_oldest()
    {
        std::unique_lock lock(mutex_);
        if (started_ == 0) {
            ++started_;
            RowChunk& oldest = *chunks_.front();
            lock.unlock();
            parse(oldest);
            lock.lock();
        }
        chunk_done_.wait(lock, [this] { return chunks_.front()->done; });
        std::unique_ptr<RowChunk> chunk = std::move(chunks_.front());
        chunks_.pop_front();
        --started_;
        return chunk;
    }

  private:
    void work()
    {
        for (;;) {
            RowChunk* chunk = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_ready_.wait(lock, [this] { return stopping_ || started_ < chunks_.size(); });
                if (stopping_)
                    return;
                chunk = chunks_[started_++].get();
            }
            parse(*chunk);
        }
    }

    void parse(RowChunk& chunk)
    {
        parse_chunk(chunk, context_, frame_);
        {
            const std::lock_guard lock(mutex_);
            chunk.done = true;
            any_failed_ = any_failed_ || chunk.failure;
        }
        chunk_done_.notify_all();
    }

    const SheetReadContext& context_;
    const ChunkFrame& frame_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable chunk_done_;
    std::deque<std::unique_ptr<RowChunk>> chunks_; // in order; the first `started_` are taken by a worker
    std::size_t started_ = 0;
    bool any_failed_ = false;
    bool stopping_ = false;
    WorkerThreads workers_; // last: its threads use everything above
};

// The part cannot be read apart exactly: the caller reads it in one pass.
struct Unsplittable {};

bool ends_tag_name(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// Where `token` (a tag's start up to its name) stands in `text` from `from`
// on, followed by what ends a name; npos when it does not, or when what
// follows it has not arrived yet.
std::size_t find_tag(std::string_view text, std::string_view token, std::size_t from)
{
    for (std::size_t at = text.find(token, from); at != std::string_view::npos; at = text.find(token, at + 1)) {
        const std::size_t after = at + token.size();
        if (after >= text.size())
            return std::string_view::npos;
        if (ends_tag_name(text[after]))
            return at;
    }
    return std::string_view::npos;
}

// The reading of one part. Between pieces the state is a phase and the
// bytes not yet handed on: the rows are found by their tags alone, which is
// exact outside comments, CDATA and processing instructions; a tag found
// inside one of those leaves a chunk or the part around the rows malformed,
// and the part is read in one pass.
class RowChunkRead {
  public:
    RowChunkRead(const SheetReadContext& context, const Sheet& sheet, unsigned workers, std::size_t chunk_bytes)
        : real_strings_(context.added_strings), text_base_(context.added_strings.size()),
          staged_(sheet.name(), sheet.source(), context.added_strings),
          around_context_{added_texts_, context.stored_strings, context.styles, context.date1904, context.limits},
          around_(around_context_, staged_, SheetHandler::Scope::around_rows), reader_(around_),
          parsers_(workers, context, frame_), most_in_flight_(workers + 2),
          chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1))
    {
    }

    void consume(std::span<const char> piece)
    {
        if (phase_ == Phase::after_rows) {
            reader_.feed(piece, false);
            return;
        }
        pending_.append(piece.data(), piece.size());
        if (phase_ == Phase::before_sheet_data)
            find_sheet_data();
        if (phase_ == Phase::before_rows)
            find_rows();
        if (phase_ == Phase::rows)
            split_rows();
    }

    Sheet finish()
    {
        if (phase_ == Phase::rows)
            throw Unsplittable{}; // the part ends inside its rows
        feed_around(pending_.size());
        reader_.feed({}, true);
        staged_.source_for_loading().utf8 = reader_.is_utf8();
        for (std::uint32_t i = 0; i < added_texts_.size(); ++i)
            real_strings_.add(added_texts_.at(i));
        staged_.finish_loading();
        return std::move(staged_);
    }

  private:
    enum class Phase : std::uint8_t { before_sheet_data, before_rows, rows, after_rows };

    // Enough of the bytes before a tag is found stay back for the tag's
    // start to be found whole once the next piece comes.
    static constexpr std::size_t KEPT_BACK = 256;

    void feed_around(std::size_t count)
    {
        reader_.feed(std::span<const char>(pending_.data(), count), false);
        pending_.erase(0, count);
        fed_ += count;
        scan_ = scan_ > count ? scan_ - count : 0;
    }

    void find_sheet_data()
    {
        const std::string_view text(pending_);
        constexpr std::string_view NAME = "sheetData";
        for (std::size_t at = text.find(NAME, scan_); at != std::string_view::npos; at = text.find(NAME, at + 1)) {
            if (at + NAME.size() >= text.size())
                break;
            if (!ends_tag_name(text[at + NAME.size()]))
                continue;
            std::size_t start = at;
            if (start > 0 && text[start - 1] == ':') {
                --start;
                while (start > 0 && is_name_character(text[start - 1]))
                    --start;
            }
            if (start == 0 || text[start - 1] != '<')
                continue;
            qualifier_ = text.substr(start, at - start); // "x:" or ""
            row_tag_ = "<" + qualifier_ + "row";
            end_tag_ = "</" + qualifier_ + "sheetData";
            scan_ = at + NAME.size();
            phase_ = Phase::before_rows;
            return;
        }
        if (pending_.size() > KEPT_BACK)
            feed_around(pending_.size() - KEPT_BACK);
        scan_ = pending_.size() > KEPT_BACK ? pending_.size() - KEPT_BACK : 0;
    }

    void find_rows()
    {
        const std::size_t row = find_tag(pending_, row_tag_, scan_);
        const std::size_t end = find_tag(pending_, end_tag_, scan_);
        if (end != std::string_view::npos && (row == std::string_view::npos || end < row)) {
            // No rows: the part is read around nothing.
            phase_ = Phase::after_rows;
            feed_around(pending_.size());
            return;
        }
        if (row == std::string_view::npos) {
            if (pending_.size() > KEPT_BACK)
                feed_around(pending_.size() - KEPT_BACK);
            scan_ = 0;
            return;
        }
        feed_around(row);
        rows_begin_ = fed_;
        around_.expect_placeholder_at(fed_);
        reader_.feed(ROWS_PLACEHOLDER, false);
        if (!around_.placeholder_seen() || !reader_.is_utf8() || reader_.has_doctype())
            throw Unsplittable{};
        frame_.open =
            "<" + qualifier_ + "worksheet" + reader_.declarations_in_scope() + "><" + qualifier_ + "sheetData>";
        frame_.close = "</" + qualifier_ + "sheetData></" + qualifier_ + "worksheet>";
        scan_ = 0;
        phase_ = Phase::rows;
    }

    void split_rows()
    {
        std::size_t end = find_end_tag();
        for (;;) {
            const std::size_t rows_end = end == std::string_view::npos ? pending_.size() : end;
            if (rows_end <= chunk_bytes_)
                break;
            const std::size_t next = find_tag(pending_, row_tag_, std::max(chunk_bytes_, row_scan_));
            if (next == std::string_view::npos) {
                // Not again over the same bytes: one long row (or token)
                // would cost its length squared. A row longer than any
                // token may be is no row of a real sheet: one pass reads
                // (or refuses) it without holding it whole.
                if (pending_.size() > chunk_bytes_ + MAX_XML_TOKEN_BYTES)
                    throw Unsplittable{};
                row_scan_ = pending_.size() > row_tag_.size() ? pending_.size() - row_tag_.size() : 0;
                break;
            }
            if (next >= rows_end)
                break;
            submit(next);
            if (end != std::string_view::npos)
                end -= next;
        }
        if (end == std::string_view::npos) {
            // An end tag may have started in the last bytes.
            scan_ = std::max(scan_, pending_.size() > end_tag_.size() ? pending_.size() - end_tag_.size() : 0);
            return;
        }
        if (end > 0)
            submit(end);
        while (parsers_.in_flight() > 0)
            join(*parsers_.take_oldest());
        const auto rows_length = static_cast<std::int64_t>(rows_fed_);
        reader_.shift_offsets(rows_length - static_cast<std::int64_t>(ROWS_PLACEHOLDER.size()));
        fed_ = rows_begin_ + rows_fed_;
        scan_ = 0;
        phase_ = Phase::after_rows;
        feed_around(pending_.size());
    }

    // Where the rows end: the end tag of sheetData, searched for in every
    // byte of the rows once. Every end tag holds the D of "sheetData", a
    // letter that stands about once a row, and memchr runs over the bytes
    // between far faster than a search for the whole tag.
    std::size_t find_end_tag()
    {
        const std::string_view text(pending_);
        const std::size_t letter = end_tag_.size() - 4;
        for (std::size_t from = scan_ + letter; from < text.size();) {
            const void* found = std::memchr(text.data() + from, 'D', text.size() - from);
            if (!found)
                return std::string_view::npos;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) - letter;
            if (at + end_tag_.size() >= text.size())
                return std::string_view::npos;
            if (text.compare(at, end_tag_.size(), end_tag_) == 0 && ends_tag_name(text[at + end_tag_.size()]))
                return at;
            from = at + letter + 1;
        }
        return std::string_view::npos;
    }

    // Hands the first `count` bytes of pending_ to a parser, joining the
    // oldest chunk first when enough are in flight. The buffer goes with
    // the chunk; the rest moves to a buffer a joined chunk left.
    void submit(std::size_t count)
    {
        if (parsers_.any_failed())
            throw Unsplittable{};
        if (parsers_.in_flight() >= most_in_flight_)
            join(*parsers_.take_oldest());
        std::string rest;
        if (!spare_buffers_.empty()) {
            rest = std::move(spare_buffers_.back());
            spare_buffers_.pop_back();
        } else {
            rest.reserve(chunk_bytes_ + chunk_bytes_ / 4);
        }
        rest.assign(pending_, count);
        pending_.resize(count);
        parsers_.submit(std::move(pending_));
        pending_ = std::move(rest);
        rows_fed_ += count;
        scan_ = scan_ > count ? scan_ - count : 0;
        row_scan_ = row_scan_ > count ? row_scan_ - count : 0;
    }

    void join(RowChunk& chunk)
    {
        if (spare_buffers_.size() < most_in_flight_) {
            chunk.xml.clear();
            spare_buffers_.push_back(std::move(chunk.xml));
        }
        if (chunk.failure)
            throw Unsplittable{};
        Sheet& part = *chunk.sheet;
        if (staged_.exceeded_limits()) {
            // Past the limits one pass keeps nothing more, only how far it went.
            staged_.note_used(part.max_row(), part.max_column());
            return;
        }
        const std::uint32_t first_text = text_base_ + added_texts_.size();
        std::vector<Row>& rows = part.rows_for_loading();
        for (const auto& [row, cell] : chunk.added_text_cells)
            rows[row].cells[cell].payload += first_text;
        for (std::uint32_t i = 0; i < chunk.strings->size(); ++i)
            added_texts_.add(chunk.strings->at(i));
        staged_.source_for_loading().shared_string_cells += part.source().shared_string_cells;
        if (!staged_.append_loaded(std::move(part)))
            throw Unsplittable{};
    }

    SharedStrings& real_strings_;
    const std::uint32_t text_base_;
    ChunkFrame frame_;          // before parsers_, whose threads read it
    SharedStrings added_texts_; // texts the rows added, appended to the real table at the end
    Sheet staged_;
    const SheetReadContext around_context_;
    SheetHandler around_;
    XmlReader reader_;
    ChunkParsers parsers_;
    const std::size_t most_in_flight_;
    const std::size_t chunk_bytes_;

    Phase phase_ = Phase::before_sheet_data;
    std::string pending_;      // bytes not yet fed around the rows or sent in a chunk
    std::size_t scan_ = 0;     // where in pending_ the search for the next tag goes on
    std::size_t row_scan_ = 0; // rows: where in pending_ the search for a row past a chunk's size goes on
    std::uint64_t fed_ = 0;    // bytes of the part before pending_ (around the rows)
    std::uint64_t rows_begin_ = 0;
    std::uint64_t rows_fed_ = 0; // rows: bytes of rows before pending_
    std::string qualifier_;
    std::string row_tag_;
    std::string end_tag_;
    std::vector<std::string> spare_buffers_;
};

} // namespace

std::optional<Sheet> read_sheet_in_row_chunks(const ZipArchive& archive, std::size_t entry,
                                              const SheetReadContext& context, const Sheet& sheet, unsigned workers,
                                              std::size_t chunk_bytes)
{
    try {
        RowChunkRead read(context, sheet, workers, chunk_bytes);
        InflateThread inflating(archive, entry);
        for (auto piece = inflating.next(); !piece.empty(); piece = inflating.next())
            read.consume(piece);
        return read.finish();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane::excel::xlsx
