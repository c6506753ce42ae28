#pragma once

#include "viewer/core/SheetImport.h"

#include <QFuture>
#include <QPromise>
#include <QString>

class CarvioTexts;
class QThreadPool;

// The catalogue database's build as a job: every sheet of every region folder
// stored in a new database file that takes the old catalogue's place only when
// it is whole.
//
// A build never touches the catalogue in place: it fills a new file beside it
// ("<DbName>.build-XXXXXX", keyed with the same password, rows inside one
// transaction) and renames that over the old one only when it is complete.
// Until then the old catalogue stays as it was, whatever becomes of the build
// (a full disk, a cancel, the program killed). One build at a time works on a
// catalogue: while another build (in this or another program) holds the file's
// lock ("<DbName>.lock"), nothing is touched. The job owns its connection and
// its files; nothing of it is shared with the thread that started it.
namespace CatalogueBuild {

constexpr int kMaxImports = 1001; // a folder's listing ends after this many imports

// What a build ended with.
struct Result
{
    enum class Outcome {
        Built,        // the new catalogue is in place
        Stopped,      // cancelled: nothing changed
        Failed,       // storing or putting in place failed: nothing changed
        CannotCreate, // the new file could not be made, or the old one is no file to replace
        Running,      // another build holds the lock: nothing touched
    };
    Outcome outcome = Outcome::Failed;
    qint64 rows = 0;      // rows stored: in the new catalogue, or before the build ended
    QString error;        // the system's words for Failed and CannotCreate; may be empty
    bool oldKept = false; // a catalogue from before is there, as it was
    bool built() const { return outcome == Outcome::Built; }
};

// The message of a build that did not put a new catalogue in place, in the
// language of `texts`: what happened, what is left, then the system's words.
// Empty for a build that did.
QString message(const Result &result, const CarvioTexts &texts);

// The status line a build ends with, in the language of `texts`: the rows the
// new catalogue holds; for a build that put none in place, what happened and
// what is left (the message above without the system's words).
QString statusText(const Result &result, const CarvioTexts &texts);

// Where a running build is: which sheet of how many, and what of it. A job's
// future carries it as its progress value and text (the sheet's file name),
// set together; the value only grows. A window need not hear every step (some
// thousands a second on a small catalogue): it may look at the future as often
// as it redraws, and see the steps in order all the same.
struct Status
{
    enum class Stage {
        Opening, // the sheet's file is being opened and read
        Loading, // its rows are being stored: percent of its lines done
        Done,    // the sheet is through
    };
    int sheet = 0;  // from 1
    int sheets = 0; // the sheets the build imports
    Stage stage = Stage::Opening;
    int percent = 0;
    QString FileName; // the sheet's file name with its extension

    // The progress value, and the greatest one of a build of `sheets` sheets.
    int value() const;
    static int maximum(int sheets);
    // The status that a future's progress value, with its maximum and its text
    // (the file name), stands for; a sheet of 0 for a value that is none.
    static Status at(int value, int maximum, const QString &FileName);
    // Where the build of `future` is now, from any thread; a sheet of 0 before
    // its first step.
    static Status of(const QFuture<Result> &future);

    // The status pane: "文件打开加载数据" while a sheet opens, its file name
    // and "表数据加载中..." while it loads, nothing between sheets.
    QString text(const CarvioTexts &texts) const;
    // Which sheet of how many.
    QString sheetText(const CarvioTexts &texts) const;
};

struct Request
{
    QString Path;                    // the folder of the region folders and of the catalogue
    QString DbName;                  // the catalogue's file name in it
    QString password;                // DbPassword: a build without one makes nothing
    SheetImport::Reader reader = {}; // empty: the sheet reader
    // Told every step as it is taken, on the build's thread: for a tool's
    // progress line, which shows them all. May be empty.
    std::function<void(const Status &)> onStep = {};
};

// The build on the calling thread, reporting to `promise`, which the caller has
// started: the progress range once the sheets are counted, then a Status for
// each step, and the result. Once the promise is cancelled (by a cancel of its
// future, at any time) the build ends after the row it is storing, with the old
// catalogue as it was and the new file removed; a promise cancelled before the
// call touches nothing. Nothing is thrown: an error nobody foresaw ends the
// build as Failed with its words.
void run(QPromise<Result> &promise, const Request &request);

// The build as a job of `pool` (the global pool when null). A cancel of the
// future before the job starts keeps it from touching anything.
QFuture<Result> start(const Request &request, QThreadPool *pool = nullptr);

// What a finished job's future ended with: its result, or, for a job that was
// cancelled before it could give one, Stopped with whatever is at `target`
// (the catalogue's path) as the catalogue kept.
Result resultOf(const QFuture<Result> &future, const QString &target);

// The build on the calling thread, heard by no one: `Path` + `DbName` from the
// region folders of `Path`.
Result BuildDataBase(const QString &Path, const QString &DbName, const QString &password);

} // namespace CatalogueBuild
