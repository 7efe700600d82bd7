/*
 * Works out everything the message box needs before any widget exists: texts from the record or
 * its string module, button captions, which buttons appear and which is the default, button sizes,
 * the countdown title, and answers remembered in the user's settings. Text loading goes through
 * LoadString, which consults only the record's string module and is switched off by
 * VMB_NO_STRING_TABLE. GetButtonCaption layers the caption map, the string table and the built-in
 * texts in that order. Remembered answers are read, written and removed through OpenMemory, which
 * opens a fresh settings object per call.
 */
#include "htmlbox/vela_box_logic.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <memory>

namespace {

// Strings loaded from the module are cut to this many characters.
constexpr int kMaxStringLength = 260;

struct CaptionEntry {
    unsigned id;
    unsigned stringId;
    const char* text;
};

// Each entry pairs a button id with the string-table id its caption is looked up under and the
// built-in text used when nothing loads. FindCaption searches linearly, so the first entry for an
// id wins.
const CaptionEntry kCaptions[] = {
    {IDOK, 9001, "OK"},
    {IDCANCEL, 9002, "Cancel"},
    {IDABORT, 9005, "Abort"},
    {IDRETRY, 9004, "Retry"},
    {IDIGNORE, 9003, "Ignore"},
    {IDYES, 9007, "Yes"},
    {IDNO, 9008, "No"},
    {IDHELP, 9006, "Help"},
    {IDTRYAGAIN, 9015, "Try again"},
    {IDCONTINUE, 9009, "Continue"},
    {IDSKIP, 9018, "Skip"},
    {IDSKIPALL, 9019, "Skip all"},
    {IDIGNOREALL, 9017, "Ignore all"},
    {IDYESTOALL, 9013, "Yes to all"},
    {IDNOTOALL, 9014, "No to all"},
    {IDREPORT, 9016, "Report"},
    {IDLESS, 9011, "<< More"},
    {IDMORE, 9010, "More >>"},
    {kVelaCheckTextId, 9012, "Do not show again"},
    {kVelaCountdownTitleId, 9020, "%s (%d seconds remaining)"},
};

const CaptionEntry* FindCaption(unsigned id) {
    for (const CaptionEntry& e : kCaptions)
        if (e.id == id) return &e;
    return nullptr;
}

std::optional<QString> LoadString(const VelaMessageBoxParams& params, unsigned id) {
    // The program keeps no string table of its own, so only a given module can answer.
    if (!params.stringModule || (params.style & VMB_NO_STRING_TABLE)) return std::nullopt;
    // A module that returns no value leaves the caller's fallback in force; an empty string that
    // it does return counts as loaded.
    std::optional<QString> text = params.stringModule(id);
    if (text) *text = text->left(kMaxStringLength);
    return text;
}

std::unique_ptr<QSettings> OpenMemory(const VelaMessageBoxParams& params) {
    // Only the file name of the executable, so the settings are the same wherever the program is
    // installed.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Company, program, "VelaMessageBox" as folder, file and group of the settings.
    auto settings =
        params.memoryCompany.isEmpty()
            ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, program)
            : std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          params.memoryCompany, program);
    // Every value lives under this group, so RememberedValueName needs only the prefix and number.
    settings->beginGroup(QStringLiteral("VelaMessageBox"));
    return settings;
}

}  // namespace

// A field that holds text is returned as it is, even empty; an id that does not load gives an
// empty text.
QString LoadTextOrResource(const VelaText& field, const VelaMessageBoxParams& params) {
    if (!field.IsId()) return field.text;
    return LoadString(params, field.id).value_or(QString());
}

QString BuiltInCaption(unsigned id) {
    const CaptionEntry* e = FindCaption(id);
    return e ? QString::fromLatin1(e->text) : QString();
}

unsigned CaptionStringId(unsigned id) {
    const CaptionEntry* e = FindCaption(id);
    return e ? e->stringId : 0;
}

QString GetButtonCaption(const VelaMessageBoxParams& params, unsigned id,
                         const QString& defaultText) {
    // The fallback is fixed up front, so an id with no built-in caption and no default ends up
    // empty.
    const QString fallback = defaultText.isEmpty() ? BuiltInCaption(id) : defaultText;
    const auto mapped = params.captionMap.find(static_cast<int>(id));
    if (mapped != params.captionMap.end()) {
        // A mapped id that does not load leaves the caption to the next source.
        const QString caption = LoadTextOrResource(mapped->second, params);
        if (!caption.isEmpty()) return caption;
    }
    if (const unsigned stringId = CaptionStringId(id)) {
        // Here a loaded empty string does win over the fallback, unlike the caption map above.
        if (std::optional<QString> loaded = LoadString(params, stringId)) return *loaded;
    }
    return fallback;
}

QStringList CustomButtonLines(const QString& text) {
    // Removing every "\r" first lets Windows line ends split like plain "\n".
    QString all = text;
    all.remove(QLatin1Char('\r'));
    QStringList lines;
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) continue;
        // The limit is the span from IDCUSTOM1 to IDCUSTOM4; later lines are dropped. "A\r\n\r\nB"
        // gives ["A", "B"], the blank line skipped.
        if (lines.size() == IDCUSTOM4 - IDCUSTOM1 + 1) break;
        lines << line;
    }
    return lines;
}

VelaButtonPlan PlanButtons(const VelaMessageBoxParams& params, const QStringList& customLines,
                           bool hasFooter) {
    VelaButtonPlan plan;
    const unsigned style = params.style;
    if (!customLines.isEmpty()) {
        for (int k = 0; k < customLines.size(); ++k) plan.ids.push_back(IDCUSTOM1 + k);
        // Custom buttons have no Cancel, so Escape stays off unless the closable check below turns
        // it back on.
        plan.escapeAllowed = false;
    } else {
        // The "to all" buttons go right after their Yes or No, so with both flags set 4 gives Yes,
        // Yes to all, No, No to all.
        const bool yesAll = style & VMB_ADD_YES_ALL;
        const bool noAll = style & VMB_ADD_NO_ALL;
        auto yesNo = [&](std::vector<int>& ids) {
            ids.push_back(IDYES);
            if (yesAll) ids.push_back(IDYESTOALL);
            ids.push_back(IDNO);
            if (noAll) ids.push_back(IDNOTOALL);
        };
        switch (style & 0x0F) {
            case 0:
                plan.ids = {IDOK};
                plan.escapeAllowed = true;
                break;
            case 1:
                plan.ids = {IDOK, IDCANCEL};
                plan.escapeAllowed = true;
                break;
            case 2:
                plan.ids = {IDABORT, IDRETRY, IDIGNORE};
                break;
            case 3:
                yesNo(plan.ids);
                plan.ids.push_back(IDCANCEL);
                plan.escapeAllowed = true;
                break;
            case 4:
                yesNo(plan.ids);
                break;
            case 5:
                plan.ids = {IDRETRY, IDCANCEL};
                plan.escapeAllowed = true;
                break;
            case 6:
                plan.ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
                plan.escapeAllowed = true;
                break;
            case 7:
                plan.ids = {IDCONTINUE, IDABORT};
                break;
            case 8:
                plan.ids = {IDSKIP, IDSKIPALL, IDCANCEL};
                plan.escapeAllowed = true;
                break;
            case 9:
                plan.ids = {IDIGNORE, IDIGNOREALL, IDCANCEL};
                plan.escapeAllowed = true;
                break;
            default:  // 10 to 15: no buttons
                break;
        }
    }
    // Help, Report and More always come after the set's buttons, so they never shift the default
    // index of a set button.
    if (style & MB_HELP) plan.ids.push_back(IDHELP);
    if (params.reportMessage != 0 && params.owner) plan.ids.push_back(IDREPORT);
    if (hasFooter) plan.ids.push_back(IDMORE);
    // A box none of whose buttons closes it (sets 10 to 15, perhaps with Help,
    // Report or More) would never go away: Escape and Close stay the way out.
    const bool closable = std::any_of(plan.ids.begin(), plan.ids.end(), [](int id) {
        return id != IDHELP && id != IDREPORT && id != IDMORE;
    });
    if (!closable) plan.escapeAllowed = true;
    // Bits 0xF00 choose the default by position; 0x104 makes No the default of Yes, No, while an
    // index past the end falls back to the first button. With set 10 plus MB_HELP the plan is
    // [Help], Escape on, default 0.
    const int index = static_cast<int>((style >> 8) & 0x0F);
    plan.defaultIndex = index < static_cast<int>(plan.ids.size()) ? index : 0;
    return plan;
}

// The product is taken in 64 bits so large a and b do not overflow. MulDiv(-7, 3, 2): product -21,
// half 1, (21 + 1) / 2 = 11, so -11 (that is, -10.5 rounded away from zero).
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QSize ScaledButtonExtent(const QSize& caption) {
    // A caption 50 × 13 becomes MulDiv(50, 80, 45) = 89 by MulDiv(13, 23, 13) = 23.
    return QSize(MulDiv(caption.width(), 80, 45), MulDiv(caption.height(), 23, 13));
}

QString FormatCaption(const QString& format, const QString& text, int number) {
    QString result = format;
    const int s = format.indexOf(QLatin1String("%s"));
    const int d = format.indexOf(QLatin1String("%d"));
    // The later one first, so the place of the earlier one still holds.
    auto fillS = [&] {
        if (s >= 0) result.replace(s, 2, text);
    };
    auto fillD = [&] {
        if (d >= 0) result.replace(d, 2, QString::number(number));
    };
    // With "%s (%d seconds remaining)", "Save" and 5: s = 0 and d = 4, so %d is filled first and
    // the result is "Save (5 seconds remaining)". Only the first "%s" and the first "%d" are
    // filled.
    if (s > d) {
        fillS();
        fillD();
    } else {
        fillD();
        fillS();
    }
    return result;
}

QString RememberedValueName(const VelaMessageBoxParams& params) {
    return params.memoryPrefix + QString::number(params.memoryNumber);
}

int ReadRememberedAnswer(const VelaMessageBoxParams& params) {
    // No answer is read unless the box shows its check box and has a prefix.
    if (!(params.style & VMB_SHOW_CHECK) || params.memoryPrefix.isEmpty()) return 0;
    bool ok = false;
    const int answer = OpenMemory(params)->value(RememberedValueName(params)).toInt(&ok);
    // A missing or non-numeric value reads as 0, the same as no answer, so a stored 0 is never
    // replayed.
    return ok ? answer : 0;
}

bool WriteRememberedAnswer(const VelaMessageBoxParams& params, int answer) {
    if (params.memoryPrefix.isEmpty()) return false;
    auto settings = OpenMemory(params);
    settings->setValue(RememberedValueName(params), answer);
    // Syncing before the status check makes a failed write to the file show up in the result.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void ForgetRememberedAnswer(const VelaMessageBoxParams& params) {
    if (params.memoryPrefix.isEmpty()) return;
    OpenMemory(params)->remove(RememberedValueName(params));
}
