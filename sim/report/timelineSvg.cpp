// The run as an SVG picture: lanes over one time axis (keys, the sequence, the transformed state,
// the screen's fades, the model, the flames, the hooves, invincibility, explosions, bullets, settings
// edits), the counter as a line below them, the expectations on the axis, and a legend.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "combat/fireAmmo.h"
#include "sim/record/printableText.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioKeys.h"

namespace sim {
namespace {

// The picture's units, stacked from the top: title, key labels, twelve lanes, the counter's chart,
// the time axis and the legend. Each position below is derived from the one above it, so a change
// of lane height or count moves everything under it. As set, chartTop is 72 + 12 * 28 + 16 = 424,
// axisY is 574, legendTop is 630 and the height is 772.
constexpr double width = 1000;
constexpr double plotLeft = 130;
constexpr double plotRight = 960;
constexpr double laneTop = 72;  // room above the keys row for three rows of key labels
constexpr int keyLabelRows = 3;
// At the key labels' size, wider than most characters of the font, so that labels set this far
// apart never touch.
constexpr double keyLabelCharWidth = 7;
constexpr double laneHeight = 22;
constexpr double laneGap = 6;
constexpr int laneCount = 12;
constexpr double chartTop = laneTop + laneCount * (laneHeight + laneGap) + 16;
constexpr double chartHeight = 150;
constexpr double axisY = chartTop + chartHeight;
constexpr double legendTop = axisY + 56;
// The 142 holds six legend rows of 22 with a little room below. Four columns by six rows are 24
// places; a 25th legend item would start a seventh row whose text runs past the bottom edge, so
// this number has to grow with it.
constexpr double height = legendTop + 142;

// A lane's value is both its row in the picture (laneY multiplies by it) and its index in
// laneNames. A new lane therefore needs a name at the same place in that array and a laneCount one
// higher, or names and bars no longer line up.
enum Lane {
    keysLane,
    sequenceLane,
    transformedLane,
    screenLane,
    modelLane,
    bodyLane,
    muzzleLane,
    hoovesLane,
    invincibleLane,
    explosionsLane,
    bulletsLane,
    settingsLane
};
const char* const laneNames[laneCount] = {"keys",       "sequence",   "transformed",  "screen",
                                          "model",      "body flame", "muzzle flame", "hooves",
                                          "invincible", "explosions", "bullets",      "settings"};
// The player's models take these colours in the order they first appear.
const char* const modelColours[] = {"#8c8c8c", "#c44e52", "#17becf", "#bcbd22", "#8c564b"};

// Marks and their legend entries share these named colours, so changing one here changes both. The
// colours written out as literals in draw() and the mark methods are repeated by hand in legend().
constexpr const char* metColour = "#1a9850";
constexpr const char* unmetColour = "#e41a1c";
constexpr const char* missColour = "#777777";
constexpr const char* settingsColour = "#6a3d9a";
// Fire ammo's explosions in a colour no other mark or band uses (the flames and the other
// explosions are all oranges and browns), so they stand out wherever they fall.
constexpr const char* fireAmmoColour = "#ff00ff";
constexpr const char* scriptEndColour = "#000000";

// Makes text fit for element content and for attributes in double quotes. Each character is looked
// at once, so an ampersand this function adds is not escaped again. Bytes of multi-byte UTF-8
// characters match none of the cases and pass through unchanged.
std::string escape(const std::string& text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            default: result += c;
        }
    }
    return result;
}

// One decimal place is a tenth of a picture unit, fine enough for positions. It also keeps long
// runs of coordinates short, whatever precision the stream is set to.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A round step for about eight ticks: 1, 2 or 5 times a power of ten.
double niceStep(double range, int ticks) {
    // The floor on the range keeps log10 away from zero when a run has no length. The step is
    // rounded up, so the range never needs more than `ticks` steps: a range of 60 with 10 ticks
    // gives raw 6 and power 1; 1, 2 and 5 are too small, so the step is 10.
    const double raw = std::max(range, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) return factor * power;
    }
    return 10.0 * power;
}

// Writes one SVG document straight to the stream, with no buffering or second pass. draw() fixes
// the order of everything; the other methods each add one kind of mark, reading the timeline and
// sharing x() for time and laneY() for rows. SVG paints later elements over earlier ones, so the
// order of the calls, and of the loops inside them, decides what stays visible.
class Picture {
public:
    Picture(const Timeline& timeline, std::ostream& out) : timeline_(timeline), out_(out) {}

    // The grid and lane backgrounds come first, then bands, then marks. Violations follow the
    // counter so that their lines cross over everything before them, and expectations come after
    // those so that no line covers a failed check. The two gradients defined at the top are
    // referred to by id from screen() and legend(), so the ids must stay the same in all places.
    void draw(const std::string& title) {
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
             << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
             << "<defs>\n"
             << "<linearGradient id=\"fadeOut\"><stop offset=\"0\" stop-color=\"#000\" stop-opacity=\"0.05\"/>"
             << "<stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"1\"/></linearGradient>\n"
             << "<linearGradient id=\"fadeIn\"><stop offset=\"0\" stop-color=\"#000\" stop-opacity=\"1\"/>"
             << "<stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"0.05\"/></linearGradient>\n"
             << "</defs>\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
             << "<text x=\"" << width / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">"
             << escape(title);
        // Without a verdict the title stands alone, with no colon after it. With one, only the
        // verdict is coloured, by `passed` and not by its wording.
        if (!timeline_.verdict.empty()) {
            out_ << ": <tspan fill=\"" << (timeline_.passed ? metColour : unmetColour) << "\">"
                 << escape(timeline_.verdict) << "</tspan>";
        }
        out_ << "</text>\n";
        lanesAndGrid();
        spans(timeline_.sequences, sequenceLane, "#9467bd", true);
        spans(timeline_.transformed, transformedLane, "#ff5a1f", false);
        screen();
        models();
        spans(timeline_.bodyFlames, bodyLane, "#e6550d", false);
        spans(timeline_.muzzleFlames, muzzleLane, "#fdae6b", false);
        spans(timeline_.hooves, hoovesLane, "#a63603", false);
        spans(timeline_.invincible, invincibleLane, "#3182bd", false);
        keys();
        explosions();
        bullets();
        settingsEdits();
        counter();
        violations();
        expectations();
        legend();
        out_ << "</svg>\n";
    }

private:
    // Maps seconds to a horizontal position: in a run of 60 seconds, second 15 lies at 130 + 830 *
    // 0.25 = 337.5. The smallest length keeps an empty run from dividing by zero, and the clamp
    // puts times outside the run on the plot's edge instead of over the lane names or the margin.
    double x(double seconds) const {
        const double length = std::max(timeline_.length, 1e-3);
        return plotLeft + (plotRight - plotLeft) * std::clamp(seconds / length, 0.0, 1.0);
    }
    static double laneY(int lane) { return laneTop + lane * (laneHeight + laneGap); }
    static double laneMiddle(int lane) { return laneY(lane) + laneHeight / 2; }

    void lanesAndGrid() {
        const double step = niceStep(timeline_.length, 10);
        // The time is built up by adding steps, so it can land a hair above the length through
        // rounding; the small tolerance keeps the last tick. A run of 60 seconds gets a step of 10
        // and ticks at 0, 10 and so on up to 60. Labels show a decimal only when the step is under
        // a second.
        for (double t = 0; t <= timeline_.length + 1e-9; t += step) {
            out_ << "<line x1=\"" << num(x(t)) << "\" y1=\"" << laneTop << "\" x2=\"" << num(x(t)) << "\" y2=\""
                 << axisY << "\" stroke=\"#e4e4e4\"/>\n"
                 << "<line x1=\"" << num(x(t)) << "\" y1=\"" << axisY << "\" x2=\"" << num(x(t)) << "\" y2=\""
                 << axisY + 5 << "\" stroke=\"#333\"/>\n"
                 << "<text x=\"" << num(x(t)) << "\" y=\"" << axisY + 18 << "\" text-anchor=\"middle\">"
                 << (step < 1 ? num(t) : std::to_string(static_cast<long long>(std::llround(t)))) << "</text>\n";
        }
        out_ << "<line x1=\"" << plotLeft << "\" y1=\"" << axisY << "\" x2=\"" << plotRight << "\" y2=\"" << axisY
             << "\" stroke=\"#333\"/>\n"
             << "<text x=\"" << (plotLeft + plotRight) / 2 << "\" y=\"" << axisY + 38
             << "\" text-anchor=\"middle\">time (s)</text>\n";
        // The lane backgrounds lie over the grid lines but are partly transparent, so the grid
        // still shows through them.
        for (int lane = 0; lane < laneCount; ++lane) {
            out_ << "<rect x=\"" << plotLeft << "\" y=\"" << laneY(lane) << "\" width=\"" << plotRight - plotLeft
                 << "\" height=\"" << laneHeight << "\" fill=\"#f6f6f6\" fill-opacity=\"0.6\"/>\n"
                 << "<text x=\"" << plotLeft - 10 << "\" y=\"" << laneMiddle(lane) + 4 << "\" text-anchor=\"end\">"
                 << laneNames[lane] << "</text>\n";
        }
    }

    void spans(const std::vector<TimeSpan>& list, int lane, const char* colour, bool labelled) {
        for (const TimeSpan& span : list) spanBar(span, lane, colour, labelled, false);
    }

    // One span's bar in its lane, its label written inside where it fits (when labelled) and as its
    // tooltip (when titled).
    void spanBar(const TimeSpan& span, int lane, const char* colour, bool labelled, bool titled) {
        const double left = x(span.start);
        // At least one unit wide, so that a span of a single frame in a long run can still be
        // seen.
        const double right = std::max(x(span.end), left + 1);
        out_ << "<rect x=\"" << num(left) << "\" y=\"" << laneY(lane) + 2 << "\" width=\"" << num(right - left)
             << "\" height=\"" << laneHeight - 4 << "\" fill=\"" << colour << "\" fill-opacity=\"0.75\"";
        if (titled) {
            out_ << "><title>" << escape(span.label) << "</title></rect>\n";
        } else {
            out_ << "/>\n";
        }
        // Seven units per byte of the label is the estimate of its width: a label of 10 characters
        // is written only in a bar wider than 70. A label that does not fit is dropped whole, not
        // cut.
        if (labelled && right - left > 7.0 * static_cast<double>(span.label.size())) {
            out_ << "<text x=\"" << num(left + 4) << "\" y=\"" << laneMiddle(lane) + 4
                 << "\" fill=\"#fff\" font-size=\"11\">" << escape(span.label) << "</text>\n";
        }
    }

    // Fading out darkens the screen lane, which stays black until a fade-in starts.
    void screen() {
        auto band = [this](double from, double to, const char* fill) {
            // Besides empty fades, this drops the black stretch when a fade-in began before the
            // fade-out had ended, since its end then lies before its start.
            if (to <= from) return;
            out_ << "<rect x=\"" << num(x(from)) << "\" y=\"" << laneY(screenLane) + 2 << "\" width=\""
                 << num(std::max(x(to) - x(from), 1.0)) << "\" height=\"" << laneHeight - 4 << "\" fill=\"" << fill
                 << "\"/>\n";
        };
        for (const TimeSpan& out : timeline_.fadeOuts) {
            band(out.start, out.end, "url(#fadeOut)");
            // Black lasts until the earliest fade-in that starts no sooner than this fade-out did,
            // or to the end of the run if there is none. With a fade-out from 10 to 11 and the
            // next fade-in at 14, the lane is black from 11 to 14. Taking the minimum means the
            // fade-ins need not be in order.
            double blackUntil = timeline_.length;
            for (const TimeSpan& in : timeline_.fadeIns) {
                if (in.start >= out.start) {
                    blackUntil = std::min(blackUntil, in.start);
                }
            }
            band(out.end, blackUntil, "#000");
        }
        for (const TimeSpan& in : timeline_.fadeIns) {
            band(in.start, in.end, "url(#fadeIn)");
        }
    }

    // `s` is half the width and half the height around the centre. SVG's vertical axis grows
    // downwards, so a triangle pointing down has its tip at the larger y.
    void triangle(double cx, double cy, bool down, const char* fill, const char* stroke, double s = 5) {
        const double tip = down ? cy + s : cy - s;
        const double base = down ? cy - s : cy + s;
        out_ << "<polygon points=\"" << num(cx - s) << ',' << num(base) << ' ' << num(cx + s) << ',' << num(base) << ' '
             << num(cx) << ',' << num(tip) << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>\n";
    }

    // Presses above releases, each with its key as the tooltip. Over the row, one label per
    // combination ("Ctrl+G"), centred on the press that completed it; a label that would run into
    // another goes up a row, and one that finds no free row is left to its tooltip.
    void keys() {
        const int lane = keysLane;
        // The right end of the last label in each row, starting far to the left so that the first
        // label fits anywhere. One number per row is enough as long as the presses come in order
        // of time.
        std::vector<double> rowEnds(keyLabelRows, -1e9);
        for (const TimePoint& key : timeline_.keyPresses) {
            const double cx = x(key.time);
            out_ << "<g><title>" << escape(keyNameOfCode(static_cast<unsigned long>(key.value))) << " pressed at "
                 << secondsText(key.time) << (key.label.empty() ? "" : " (" + escape(key.label) + ")") << "</title>\n";
            triangle(cx, laneMiddle(lane) - 4, true, "#1f4e9c", "#1f4e9c", 4);
            out_ << "</g>\n";
        }
        for (const TimePoint& key : timeline_.keyReleases) {
            triangle(x(key.time), laneMiddle(lane) + 6, false, "#ffffff", "#1f4e9c", 4);
        }
        for (const TimePoint& key : timeline_.keyPresses) {
            if (key.label.empty()) continue;
            const double wide = keyLabelCharWidth * static_cast<double>(key.label.size());
            // Centred on the press, then pushed inwards so that a label near either edge of the
            // picture is not cut off.
            const double left = std::clamp(x(key.time) - wide / 2, 2.0, width - wide - 2);
            for (std::size_t row = 0; row < rowEnds.size(); ++row) {
                // Rows are tried from the lowest up, with a gap of 4 between neighbours. "Ctrl+G"
                // is taken as 6 * 7 = 42 wide; centred on 300 it covers 279 to 321, so the next
                // label stays in that row only if it starts at 325 or later, and otherwise tries
                // the row above.
                if (rowEnds[row] + 4 > left) continue;
                rowEnds[row] = left + wide;
                out_ << "<text x=\"" << num(left) << "\" y=\"" << num(laneY(lane) - 3 - 11.0 * static_cast<double>(row))
                     << "\" font-size=\"10\" fill=\"#1f4e9c\">" << escape(key.label) << "</text>\n";
                break;
            }
        }
    }

    // Fire-ammo explosions on the upper half of their lane and all others on the lower half, so
    // that however many there are, neither kind hides the other's colour.
    void explosions() {
        for (const TimePoint& explosion : timeline_.explosions) {
            const bool fireAmmo = explosion.value == fireAmmoExplosionType;
            // With a radius of 4.5 and centres 5 above and below the middle, the two kinds stay
            // one unit apart and within the lane's height of 22.
            out_ << "<circle cx=\"" << num(x(explosion.time)) << "\" cy=\""
                 << num(laneMiddle(explosionsLane) + (fireAmmo ? -5 : 5)) << "\" r=\"4.5\" fill=\""
                 << (fireAmmo ? fireAmmoColour : "#8c2d04") << "\" fill-opacity=\"0.85\" stroke=\"#7a3d00\"/>\n";
        }
        for (const TimePoint& miss : timeline_.missedShots) {
            cross(x(miss.time), laneMiddle(explosionsLane), "a shot whose aim ray met nothing");
        }
    }

    // Absorbed bullets point up and spat ones down, each set a little off the middle so that both
    // can be seen at the same moment. Only the time is drawn here; how many bullets there were
    // shows in the counter's line.
    void bullets() {
        for (const TimePoint& point : timeline_.absorbed) {
            triangle(x(point.time), laneMiddle(bulletsLane) - 4, false, "#2ca02c", "#1b6e1b");
        }
        for (const TimePoint& point : timeline_.spat) {
            triangle(x(point.time), laneMiddle(bulletsLane) + 4, true, "#d62728", "#8e1a1a");
        }
        for (const TimePoint& miss : timeline_.missedSpits) {
            cross(x(miss.time), laneMiddle(bulletsLane), "a spit attempt whose aim ray met nothing");
        }
    }

    // A miss: a grey cross, with what it was as its tooltip.
    void cross(double cx, double cy, const char* what) {
        const double s = 4;
        out_ << "<path d=\"M" << num(cx - s) << ' ' << num(cy - s) << " L" << num(cx + s) << ' ' << num(cy + s) << " M"
             << num(cx - s) << ' ' << num(cy + s) << " L" << num(cx + s) << ' ' << num(cy - s) << "\" stroke=\""
             << missColour << "\" stroke-width=\"2\"><title>" << what << "</title></path>\n";
    }

    void diamond(double cx, double cy, const char* fill, const std::string& tip) {
        const double s = 5;
        out_ << "<polygon points=\"" << num(cx) << ',' << num(cy - s) << ' ' << num(cx + s) << ',' << num(cy) << ' '
             << num(cx) << ',' << num(cy + s) << ' ' << num(cx - s) << ',' << num(cy) << "\" fill=\"" << fill
             << "\"><title>" << escape(tip) << "</title></polygon>\n";
    }

    void settingsEdits() {
        for (const TimePoint& edit : timeline_.settingsEdits) {
            diamond(x(edit.time), laneMiddle(settingsLane), settingsColour, edit.label);
        }
    }

    // One colour per model, the first the player had in grey; names where they fit.
    void models() {
        std::map<std::string, const char*> colours;
        for (const TimeSpan& span : timeline_.models) {
            // The colour is picked from the number of names known so far, before this one is
            // added. A name seen before keeps its first colour, because try_emplace leaves an
            // existing entry alone. A sixth model starts again with the first colour, and the
            // tooltip still tells the two apart.
            const auto known = colours.try_emplace(span.label, modelColours[colours.size() % std::size(modelColours)]);
            spanBar(span, modelLane, known.first->second, true, true);
        }
    }

    // Each expectation checked at one moment sits on the time axis at that moment: a green dot when
    // met, a red one with a cross when not. A span check is a bar over its range just above the
    // axis, green or red, with a black tick where it first broke; bars that overlap in time take
    // rows of their own. Met marks are drawn first, so that a failed one is never hidden under the
    // others; the line and words are each mark's tooltip.
    void expectations() {
        std::vector<std::pair<const ExpectationMark*, std::size_t>> bars;  // with their rows
        std::vector<double> rowEnds;
        for (const ExpectationMark& e : timeline_.expectations) {
            if (!e.end) continue;
            std::size_t row = 0;
            // Takes the first row whose rightmost bar ends at least 2 units before this one
            // starts. In a run of 60 seconds, a check from 10 to 20 takes row 0, one from 15 to 25
            // takes row 1, and one starting at 30 goes back to row 0. The sixth row is the last:
            // when all are taken, further bars share it and may overlap.
            while (row < rowEnds.size() && rowEnds[row] > x(e.time) - 2 && row + 1 < maxBarRows) {
                ++row;
            }
            if (row == rowEnds.size()) rowEnds.push_back(0);
            // In the shared last row a shorter bar may join a longer one, so the row's end must
            // not move back to the left.
            rowEnds[row] = std::max(rowEnds[row], x(*e.end));
            bars.emplace_back(&e, row);
        }
        for (const bool met : {true, false}) {
            for (const auto& [e, row] : bars) {
                if (e->met == met) bar(*e, row);
            }
        }
        // The ticks wait until every bar is drawn, so that a bar sharing the row cannot cover one.
        for (const auto& [e, row] : bars) {
            if (e->brokenAt) brokenMark(*e, row);
        }
        for (const bool met : {true, false}) {
            for (const ExpectationMark& e : timeline_.expectations) {
                if (e.met == met && !e.end) expectation(e);
            }
        }
    }

    static constexpr std::size_t maxBarRows = 6;
    static constexpr double barHeight = 7;
    // Row 0 covers 8 to 15 units above the axis, clear of the dots on it, which reach up 5. Each
    // further row sits 9 higher, so all six stay in the lower part of the counter's chart.
    static double barTop(std::size_t row) { return axisY - 15 - (barHeight + 2) * static_cast<double>(row); }

    // Only for span checks: `end` must be set. The tooltip is put together in pieces so that a
    // failed check reads "(NOT met, first broken at ...)" when the frame is known and plain "(NOT
    // met)" when it is not.
    void bar(const ExpectationMark& e, std::size_t row) {
        const double left = x(e.time);
        const double right = std::max(x(*e.end), left + 2);
        out_ << "<rect x=\"" << num(left) << "\" y=\"" << num(barTop(row)) << "\" width=\"" << num(right - left)
             << "\" height=\"" << barHeight << "\" rx=\"2\" fill=\"" << (e.met ? metColour : unmetColour)
             << "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.5\"><title>line " << e.line << ": "
             << escape(e.description) << " at every frame from " << secondsText(e.time) << " to " << secondsText(*e.end)
             << (e.met ? " (met)" : " (NOT met") << (e.brokenAt ? ", first broken at " + secondsText(*e.brokenAt) : "")
             << (e.met ? "" : ")") << "</title></rect>\n";
    }

    void brokenMark(const ExpectationMark& e, std::size_t row) {
        const double cx = x(*e.brokenAt);
        out_ << "<path d=\"M" << num(cx) << ' ' << num(barTop(row) - 3) << " V" << num(barTop(row) + barHeight + 3)
             << "\" stroke=\"#000\" stroke-width=\"2.5\"><title>line " << e.line << ": first broken at "
             << secondsText(*e.brokenAt) << "</title></path>\n";
    }

    void expectation(const ExpectationMark& e) {
        const double cx = x(e.time);
        out_ << "<circle cx=\"" << num(cx) << "\" cy=\"" << axisY << "\" r=\"5\" fill=\""
             << (e.met ? metColour : unmetColour) << "\" stroke=\"#fff\"><title>line " << e.line << ": "
             << escape(e.description) << (e.met ? " (met)" : " (NOT met)") << "</title></circle>\n";
        // The cross makes a failure readable without telling red from green.
        if (!e.met) {
            out_ << "<path d=\"M" << num(cx - 3) << ' ' << axisY - 3 << " L" << num(cx + 3) << ' ' << axisY + 3 << " M"
                 << num(cx - 3) << ' ' << axisY + 3 << " L" << num(cx + 3) << ' ' << axisY - 3
                 << "\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n";
        }
    }

    void counter() {
        // Starting at 10 gives a run whose counter hardly moves a sensible scale, and keeps `top`
        // above zero for the division in y(). It also makes the step at least 5, so the labels are
        // whole numbers.
        int highest = 10;
        for (const TimePoint& point : timeline_.counter) highest = std::max(highest, point.value);
        const double step = niceStep(highest, 4);
        // The top of the scale is the next whole step at or above the highest value. A highest
        // value of 37 gives a step of 10 and a top of 40, and 37 is drawn at 574 - 150 * 37 / 40,
        // about 435.
        const double top = std::ceil(highest / step) * step;
        auto y = [top](double value) { return axisY - chartHeight * value / top; };
        for (double v = 0; v <= top + 1e-9; v += step) {
            out_ << "<line x1=\"" << plotLeft - 4 << "\" y1=\"" << num(y(v)) << "\" x2=\"" << plotRight << "\" y2=\""
                 << num(y(v)) << "\" stroke=\"" << (v == 0 ? "#333" : "#e4e4e4") << "\"/>\n"
                 << "<text x=\"" << plotLeft - 8 << "\" y=\"" << num(y(v) + 4)
                 << "\" text-anchor=\"end\" font-size=\"10\">" << static_cast<long long>(v) << "</text>\n";
        }
        out_ << "<line x1=\"" << plotLeft << "\" y1=\"" << chartTop << "\" x2=\"" << plotLeft << "\" y2=\"" << axisY
             << "\" stroke=\"#333\"/>\n"
             << "<text transform=\"translate(" << plotLeft - 62 << ' ' << (chartTop + axisY) / 2
             << ") rotate(-90)\" text-anchor=\"middle\">counter (bullets)</text>\n";
        // The scale and its title are drawn even when there is no counter value to show.
        if (timeline_.counter.empty()) return;
        // A step line: the value holds until the next change.
        out_ << "<polyline fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\" points=\"";
        double lastValue = timeline_.counter.front().value;
        out_ << num(x(0)) << ',' << num(y(lastValue));
        for (const TimePoint& point : timeline_.counter) {
            // Two points per change: across to the new time at the old value, then straight up or
            // down to the new one. With a single point the line would slope, as if the counter had
            // moved gradually.
            out_ << ' ' << num(x(point.time)) << ',' << num(y(lastValue)) << ' ' << num(x(point.time)) << ','
                 << num(y(point.value));
            lastValue = point.value;
        }
        out_ << ' ' << num(x(timeline_.length)) << ',' << num(y(lastValue)) << "\"/>\n";
    }

    void violations() {
        // Script ends go first, so that a violation at the same moment is drawn over them; the red
        // then shows through the gaps and over the dashes.
        for (const TimePoint& end : timeline_.scriptEnds) {
            across(end, std::string("stroke=\"") + scriptEndColour + "\" stroke-width=\"2\" stroke-dasharray=\"6 3\"");
        }
        for (const TimePoint& violation : timeline_.violations) {
            across(violation, "stroke=\"#ff0000\" stroke-width=\"2\"");
        }
    }

    // A line across the lanes and the chart at the point's time, its label as the tooltip.
    void across(const TimePoint& point, const std::string& stroke) {
        out_ << "<line x1=\"" << num(x(point.time)) << "\" y1=\"" << laneTop << "\" x2=\"" << num(x(point.time))
             << "\" y2=\"" << axisY << "\" " << stroke << "><title>" << escape(point.label) << "</title></line>\n";
    }

    void legend() {
        struct Item {
            const char* label;
            const char* shape;  // "box", "gradient", "down", "up", "hollow", "circle", "line", "cross", "diamond",
                                // "dot", "vline", "bar"
            const char* colour;
        };
        // Entries fill the legend row by row, in this order. The colours given as literals must
        // match those passed in draw() and the mark methods.
        const Item items[] = {
            {"transformation sequence", "box", "#9467bd"},
            {"transformed", "box", "#ff5a1f"},
            {"screen fading / black", "gradient", "#000"},
            {"key pressed", "down", "#1f4e9c"},
            {"key released", "hollow", "#1f4e9c"},
            {"fire-ammo explosion", "circle", fireAmmoColour},
            {"other explosion", "circle", "#8c2d04"},
            {"bullets absorbed", "up", "#2ca02c"},
            {"bullet spat", "down", "#d62728"},
            {"counter", "line", "#d62728"},
            {"violation", "vline", "#ff0000"},
            {"script ended", "vline", scriptEndColour},
            {"body flame", "box", "#e6550d"},
            {"muzzle flame", "box", "#fdae6b"},
            {"hooves burning", "box", "#a63603"},
            {"invincible", "box", "#3182bd"},
            {"aim ray met nothing", "cross", missColour},
            {"settings edited", "diamond", settingsColour},
            {"expectation met", "dot", metColour},
            {"expectation not met", "dot", unmetColour},
            {"span check met", "bar", metColour},
            {"span check broken (tick: first)", "bar", unmetColour},
        };
        constexpr int columns = 4;
        const double columnWidth = (width - 60) / columns;
        int index = 0;
        for (const Item& item : items) {
            // Item 5, for example, goes to column 1 of row 1: left is 30 + 235 = 265 and middle is
            // 630 + 22 + 8 = 660.
            const double left = 30 + columnWidth * (index % columns);
            const int row = index / columns;
            const double middle = legendTop + 22.0 * row + 8;
            // As a std::string the shape is compared by its text; comparing the bare pointers with
            // literals would compare addresses.
            const std::string shape = item.shape;
            if (shape == "bar") {
                out_ << "<rect x=\"" << left << "\" y=\"" << middle - 3.5
                     << "\" width=\"18\" height=\"7\" rx=\"2\" fill=\"" << item.colour << "\"/>\n";
                // This compares pointers, which works because the table holds unmetColour itself.
                // An entry with the same colour written as a literal could miss its tick.
                if (item.colour == unmetColour) {
                    out_ << "<path d=\"M" << left + 11 << ' ' << middle - 6 << " V" << middle + 6
                         << "\" stroke=\"#000\" stroke-width=\"2.5\"/>\n";
                }
            } else if (shape == "box") {
                out_ << "<rect x=\"" << left << "\" y=\"" << middle - 6 << "\" width=\"18\" height=\"12\" fill=\""
                     << item.colour << "\" fill-opacity=\"0.75\"/>\n";
            } else if (shape == "gradient") {
                out_ << "<rect x=\"" << left << "\" y=\"" << middle - 6
                     << "\" width=\"18\" height=\"12\" fill=\"url(#fadeOut)\"/>\n";
            } else if (shape == "down" || shape == "up" || shape == "hollow") {
                triangle(left + 9, middle, shape == "down", shape == "hollow" ? "#fff" : item.colour, item.colour);
            } else if (shape == "circle" || shape == "dot") {
                out_ << "<circle cx=\"" << left + 9 << "\" cy=\"" << middle << "\" r=\""
                     << (shape == "dot" ? "5" : "4.5") << "\" fill=\"" << item.colour << "\"/>\n";
            } else if (shape == "cross") {
                cross(left + 9, middle, item.label);
            } else if (shape == "diamond") {
                diamond(left + 9, middle, item.colour, item.label);
            } else if (shape == "line") {
                out_ << "<line x1=\"" << left << "\" y1=\"" << middle << "\" x2=\"" << left + 18 << "\" y2=\"" << middle
                     << "\" stroke=\"" << item.colour << "\" stroke-width=\"2\"/>\n";
            } else {
                out_ << "<line x1=\"" << left + 9 << "\" y1=\"" << middle - 7 << "\" x2=\"" << left + 9 << "\" y2=\""
                     << middle + 7 << "\" stroke=\"" << item.colour << "\" stroke-width=\"2\"/>\n";
            }
            out_ << "<text x=\"" << left + 24 << "\" y=\"" << middle + 4 << "\" font-size=\"11\">" << item.label
                 << "</text>\n";
            ++index;
        }
    }

    const Timeline& timeline_;
    std::ostream& out_;
};

}  // namespace

// The Picture holds only references to the timeline and the stream, and lives no longer than this
// call.
void writeTimelineSvg(const Timeline& timeline, const std::string& title, std::ostream& out) {
    Picture(timeline, out).draw(title);
}

}  // namespace sim
