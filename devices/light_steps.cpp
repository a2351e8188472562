/*
 * Maps each device class's light modes to a drawing step and its tick interval, and implements the
 * mouse and mouse-pad steps, the custom-effect player and the per-LED area pass. ChooseLightStep
 * looks a mode up in its class's table of inclusive ranges; a mode in no row yields kCustom, which
 * CustomEffectPlayer plays. Every step writes the engine's LED values through Paint, and the wave
 * and segment steps all keep their position in engine.State().step, so switching between them
 * carries the position over. ReactiveLeds, CustomEffectPlayer and AreaPass keep their own counters
 * and timers between passes, and the area pass paints over what the mode's step drew.
 */
#include "devices/light_steps.h"

#include <algorithm>
#include <utility>

namespace nimbel {
namespace light_tables {
namespace {

// The short curve is the upper part of the breathing curve (from 22 up to 255 and back), so a wave
// built on it swells like breathing but never goes dark.
constexpr std::size_t kShortCurveStart = 16;
// 48 entries rising; the static_assert ties 16 + 48 to half the breathing table, so the copied
// slice ends exactly at the breathing curve's midpoint.
constexpr std::size_t kShortCurveRising = kShortBreathingSteps / 2;
static_assert(kShortCurveStart + kShortCurveRising == kBreathingSteps / 2);

// The first 48 entries are breathing[16..63] and the next 48 are the same slice reversed, so the
// peak value appears twice, at indices 47 and 48.
std::array<std::uint8_t, kShortBreathingSteps> BuildShortBreathingCurve() {
  std::array<std::uint8_t, kShortBreathingSteps> curve{};
  const auto rising = std::span(BreathingCurve()).subspan(kShortCurveStart, kShortCurveRising);
  std::copy(rising.begin(), rising.end(), curve.begin());
  std::copy(rising.rbegin(), rising.rend(), curve.begin() + kShortCurveRising);
  return curve;
}

// Only the first `count` of `leds` are meaningful; the third slot is filler for two-LED groups.
struct LedGroup {
  std::array<std::uint8_t, 3> leds;
  std::size_t count;
};
// Groups 0 to 5 pair LED n with LED 13 - n; group 6 takes the remaining three LEDs, 6, 14 and 7.
constexpr std::array<LedGroup, kMouseGroupCount> kLedGroups{{
    {{0, 13}, 2},
    {{1, 12}, 2},
    {{2, 11}, 2},
    {{3, 10}, 2},
    {{4, 9}, 2},
    {{5, 8}, 2},
    {{6, 14, 7}, 3},
}};

}  // namespace

// Built once, on the first call, as a function-local static.
const std::array<std::uint8_t, kShortBreathingSteps>& ShortBreathingCurve() {
  static const std::array<std::uint8_t, kShortBreathingSteps> curve = BuildShortBreathingCurve();
  return curve;
}

// An out-of-range group gives an empty span, so callers that loop over it paint nothing.
std::span<const std::uint8_t> MouseLedGroup(std::size_t group) {
  if (group >= kMouseGroupCount) return {};
  return std::span(kLedGroups[group].leds).first(kLedGroups[group].count);
}

}  // namespace light_tables

namespace {

using namespace light_tables;

// Ticks between steps per speed level 0..4.
using Intervals = std::array<std::uint32_t, kTopLevel + 1>;
// Indexed by the clamped speed level, so level 0 (8 ticks) is the slowest and level 4 (1 tick) the
// fastest.
constexpr Intervals kStandardIntervals{8, 6, 4, 2, 1};
// Reaches every pass at the top level.
constexpr Intervals kFastIntervals{8, 5, 3, 1, 0};
// The mouse's travelling segment moves at half the pace of its other steps.
constexpr Intervals kMouseSegmentIntervals{16, 12, 8, 4, 2};
// Keyboard mode 2 runs on every pass from level 3 up.
constexpr Intervals kKeyboardMode2Intervals{12, 8, 5, 0, 0};
// Mode 17 runs on every pass only at the top level.
constexpr Intervals kKeyboardMode17Intervals{3, 3, 3, 3, 0};
// Ripple keeps the same pace whatever the speed level.
constexpr Intervals kKeyboardRippleIntervals{2, 2, 2, 2, 2};

// The modes from `first` to `last` run `step` at `intervals`; a mode in no row plays the custom effect.
struct ModeRow {
  // The first and last mode of the row, both inclusive.
  std::uint8_t first;
  std::uint8_t last;
  LightStep step;
  // Points into one of the interval tables above, which outlive every row.
  const Intervals* intervals;
};

// Mode 9 and modes above 10 match no row, so on the mouse they play the custom effect.
constexpr std::array<ModeRow, 10> kMouseModes{{
    {.first = 0, .last = 0, .step = LightStep::kWave, .intervals = &kStandardIntervals},
    {.first = 1, .last = 1, .step = LightStep::kSpectrum, .intervals = &kStandardIntervals},
    {.first = 2, .last = 2, .step = LightStep::kBreathing, .intervals = &kStandardIntervals},
    {.first = 3, .last = 3, .step = LightStep::kStatic, .intervals = &kStandardIntervals},
    {.first = 4, .last = 4, .step = LightStep::kFlash, .intervals = &kStandardIntervals},
    {.first = 5, .last = 5, .step = LightStep::kTravellingSegment, .intervals = &kMouseSegmentIntervals},
    {.first = 6, .last = 6, .step = LightStep::kReactive, .intervals = &kStandardIntervals},
    {.first = 7, .last = 7, .step = LightStep::kColourCycle, .intervals = &kStandardIntervals},
    {.first = 8, .last = 8, .step = LightStep::kFlashCycle, .intervals = &kStandardIntervals},
    {.first = 10, .last = 10, .step = LightStep::kClear, .intervals = &kStandardIntervals},
}};

// Mode 5 and modes above 8 fall through to the custom effect on the mouse pad.
constexpr std::array<ModeRow, 8> kMousePadModes{{
    {.first = 0, .last = 0, .step = LightStep::kWave, .intervals = &kStandardIntervals},
    {.first = 1, .last = 1, .step = LightStep::kSpectrum, .intervals = &kStandardIntervals},
    {.first = 2, .last = 2, .step = LightStep::kBreathing, .intervals = &kStandardIntervals},
    {.first = 3, .last = 3, .step = LightStep::kStatic, .intervals = &kStandardIntervals},
    {.first = 4, .last = 4, .step = LightStep::kFlash, .intervals = &kStandardIntervals},
    {.first = 6, .last = 6, .step = LightStep::kPadLedSegment, .intervals = &kStandardIntervals},
    {.first = 7, .last = 7, .step = LightStep::kPadPairSegment, .intervals = &kStandardIntervals},
    {.first = 8, .last = 8, .step = LightStep::kClear, .intervals = &kStandardIntervals},
}};

// The keyboard's per-key modes run its own effects (kNone here) at their intervals.
constexpr std::array<ModeRow, 17> kKeyboardModes{{
    {.first = 1, .last = 1, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 2, .last = 2, .step = LightStep::kNone, .intervals = &kKeyboardMode2Intervals},
    {.first = 3, .last = 3, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 4, .last = 4, .step = LightStep::kSpectrum, .intervals = &kFastIntervals},
    {.first = 5, .last = 5, .step = LightStep::kBreathing, .intervals = &kFastIntervals},
    {.first = 6, .last = 6, .step = LightStep::kStatic, .intervals = &kFastIntervals},
    {.first = 7, .last = 16, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 17, .last = 17, .step = LightStep::kNone, .intervals = &kKeyboardMode17Intervals},
    {.first = 18, .last = 18, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 20, .last = 22, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 23, .last = 23, .step = LightStep::kFlash, .intervals = &kFastIntervals},
    {.first = 24, .last = 25, .step = LightStep::kNone, .intervals = &kFastIntervals},
    {.first = 26, .last = 26, .step = LightStep::kColourCycle, .intervals = &kFastIntervals},
    {.first = 27, .last = 27, .step = LightStep::kFlashCycle, .intervals = &kFastIntervals},
    {.first = 28, .last = 28, .step = LightStep::kClear, .intervals = &kFastIntervals},
    {.first = 29, .last = 29, .step = LightStep::kNone, .intervals = &kKeyboardRippleIntervals},
    {.first = 30, .last = 30, .step = LightStep::kExternalColour, .intervals = &kFastIntervals},
}};

// The switch covers every enumerator; the empty span after it serves values outside the enum, and
// ChooseLightStep then returns kCustom for them.
std::span<const ModeRow> ModesOf(LightClass lightClass) {
  switch (lightClass) {
    case LightClass::kMouse:
      return kMouseModes;
    case LightClass::kMousePad:
      return kMousePadModes;
    case LightClass::kKeyboard:
      return kKeyboardModes;
  }
  return {};
}

// Speed and brightness levels come from profiles and effect files, which may hold any byte.
std::size_t LevelIndex(std::uint8_t level) {
  // For example, a stored level of 9 reads as level 4.
  return std::min(level, kTopLevel);
}

// Each wave unit sits 7 positions further along the curve or wheel than the one before it.
constexpr std::size_t kWaveUnitOffset = 7;
// Added to the shared position once per segment unit in colour.
constexpr std::uint8_t kSegmentColourAdvance = 12;
// Hue or curve distance between neighbouring LEDs of a custom wave.
constexpr std::size_t kCustomWaveSpacing = 12;
// The custom flash's phase counts from 0 to 127.
constexpr std::size_t kCustomFlashPhases = 128;
// Added to the flash phase to pick its colour when the blink toggles.
constexpr std::uint8_t kCustomFlashColourOffset = 14;
// The static step's phase runs 0..8, then restarts at 0.
constexpr std::uint8_t kCustomStaticPhaseLast = 8;
// The pair segment rotates only the first 8 ring entries.
constexpr std::size_t kPairRingEntries = 8;
// Added, together with the clamped speed level, to the area breathing step on each pass.
constexpr std::uint8_t kAreaBreathingStride = 4;
// Colour index advance of an area entry on each flash toggle.
constexpr std::uint8_t kAreaFlashColourAdvance = 14;

// Modes of a custom effect's steps and of the area list's entries (their LEDREGMode).
enum class CustomMode : std::uint8_t { kBreathing = 0, kStatic = 1, kFlash = 2, kWave = 4, kColourCycle = 5 };
// The raw ledRegMode byte is cast to these enums; values without an enumerator match no case in
// the switches below.
enum class AreaMode : std::uint8_t { kBreathing = 0, kStatic = 1, kFlash = 2, kSpectrum = 3, kOff = 4 };

// Counters shared between steps of different ranges may meet an index another step left behind; the
// lookup wraps into the table instead of reading past it.
Rgb Wheel(std::size_t index) {
  // The modulus is kWheelSize, the table's size, rather than kWheelHues.
  return ColourWheel()[index % kWheelSize];
}

std::uint8_t Weigh(std::uint8_t level, std::uint8_t intensity) {
  // The product is computed in int and divided by 256, so full values do not give full output: 255
  // * 255 / 256 = 254, and 128 * 128 / 256 = 64.
  return static_cast<std::uint8_t>(level * intensity / 256);
}

std::uint8_t LevelValue(const LightingEngine& engine) {
  // The raw brightness parameter goes through BrightnessValue before use.
  return BrightnessValue(engine.Parameters().brightness);
}

bool Forwards(const LightingEngine& engine) {
  // Any non-zero direction byte counts as forwards.
  return engine.Parameters().direction != 0;
}

LedEntry Entry(Rgb colour, std::uint8_t intensity) {
  return {colour.red, colour.green, colour.blue, intensity};
}

Rgb ColourAt(const LightingEngine& engine, std::size_t led) {
  // Reads back what the LED currently holds and drops its intensity, so a segment can keep an
  // LED's colour.
  const LedEntry entry = LedEntry::FromValue(engine.GetLedValue(static_cast<int>(led)));
  return {entry.red, entry.green, entry.blue};
}

void Paint(LightingEngine& engine, std::size_t led, const LedEntry& entry) {
  engine.SetLedValue(static_cast<int>(led), entry.Value());
}

void FillFrame(LightingEngine& engine, const LedEntry& entry) {
  for (std::size_t led = 0; led < engine.LedCount(); ++led) Paint(engine, led, entry);
}

// The wave's position moves one step: over the whole wheel in colour, over the short curve in one colour.
std::uint8_t StepWave(LightingEngine& engine) {
  // The modulus changes with multiColour, so a position left over from colour mode is stepped
  // against the shorter curve once the colour setting changes.
  const bool multiColour = engine.Parameters().multiColour != 0;
  std::uint8_t& position = engine.State().step;
  position = CyclicStep(position, multiColour ? kWheelHues : kShortBreathingSteps, Forwards(engine));
  return position;
}

LedEntry WaveEntry(const LightingEngine& engine, std::size_t offset) {
  const LightParameters& parameters = engine.Parameters();
  // In colour every unit gets full level and only the hue varies; in one colour the hue stays
  // fixed and the short curve scales the level.
  if (parameters.multiColour != 0) return Entry(Wheel(offset % kWheelHues), LevelValue(engine));
  return Entry(parameters.colour,
               Weigh(LevelValue(engine), ShortBreathingCurve()[offset % kShortBreathingSteps]));
}

std::size_t WaveOffset(std::uint8_t position, std::size_t unit) {
  // For example, position 0 and unit 3 give 0 + 1 + 21 = 22; WaveEntry reduces the result by the
  // wheel or curve length.
  return position + 1 + kWaveUnitOffset * unit;
}

// Towards the end, every entry moves one place up and the last wraps to the front; otherwise the
// first wraps to the back. Only the first `entries` entries move.
void RotateRingPart(KeyEffects& effects, std::size_t entries, bool towardsEnd) {
  const auto part = effects.Ring().first(entries);
  if (towardsEnd) {
    std::rotate(part.rbegin(), part.rbegin() + 1, part.rend());
  } else {
    std::rotate(part.begin(), part.begin() + 1, part.end());
  }
}

// Moves the same position the wave steps use, by one hue.
void StepSegmentPosition(LightingEngine& engine) {
  std::uint8_t& position = engine.State().step;
  position = CyclicStep(position, kWheelHues, Forwards(engine));
}

// In colour, every unit moves the position on; while the segment's head is lit the units keep the colour
// they have, so a segment does not change colour on its way.
Rgb SegmentColour(LightingEngine& engine, bool headLit, std::size_t firstLed) {
  // In one colour the position is left alone.
  const LightParameters& parameters = engine.Parameters();
  if (parameters.multiColour == 0) return parameters.colour;
  std::uint8_t& position = engine.State().step;
  // Every unit adds 12 on top of StepSegmentPosition's single step, with uint8 wrap at 256.
  position = static_cast<std::uint8_t>(position + kSegmentColourAdvance);
  // The colour is read back from the unit's first LED, which is the colour it was painted on an
  // earlier pass.
  if (headLit) return ColourAt(engine, firstLed);
  // Position values of kWheelHues or more are brought back by one subtraction.
  return Wheel(position >= kWheelHues ? position - kWheelHues : position);
}

// Unit u (a group, a pair or one LED) fades by its key intensity; `ledsOf(u)` names its LEDs.
template <typename LedsOf>
void DrawSegment(LightingEngine& engine, KeyEffects& effects, std::size_t unitCount, LedsOf ledsOf) {
  // Guards the unitCount - 1 below.
  if (unitCount == 0) return;
  // The head is unit 0 going forwards and the last unit going backwards; SegmentColour tests
  // whether it is lit.
  const std::size_t head = Forwards(engine) ? 0 : unitCount - 1;
  const auto intensities = effects.Intensities();
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    // The unit's intensity decays before it is read, and the head test runs again for every unit.
    effects.DecayKeyEffect(unit, engine.Parameters().mode);
    const auto leds = ledsOf(unit);
    // Only the unit's first LED is read back for the kept colour; the other LEDs of a pair or
    // group get the same entry.
    const Rgb colour = SegmentColour(engine, intensities[head] != 0, leds[0]);
    const LedEntry entry = Entry(colour, Weigh(LevelValue(engine), intensities[unit]));
    for (std::size_t led : leds) Paint(engine, led, entry);
  }
}

// The pad's segments travel at half the mouse's pace: the ring moves on every second step only.
void MovePadSegment(LightingEngine& engine, KeyEffects& effects, bool& everySecond, std::size_t ringEntries,
                    bool towardsEnd) {
  // The position steps on every call; seeding and rotation happen only when everySecond is true,
  // and the flag then flips, so a first call with it false moves no ring entry.
  StepSegmentPosition(engine);
  if (everySecond) {
    effects.SeedKeyEffects();
    RotateRingPart(effects, ringEntries, towardsEnd);
  }
  everySecond = !everySecond;
}

// Drops the step's other fields, keeping red, green and blue.
Rgb StepColour(const LightEffectStep& step) {
  return {step.red, step.green, step.blue};
}

Rgb EntryColour(const LightListEntry& entry) {
  return {entry.red, entry.green, entry.blue};
}

Rgb AreaColour(const LightListEntry& entry, std::uint8_t colourIndex) {
  // In colour the entry's own colour is ignored in favour of the wheel at the LED's colour index.
  return entry.ledMultiColour != 0 ? Wheel(colourIndex) : EntryColour(entry);
}

void StepAreaBreathing(std::uint8_t speedLevel, std::uint8_t& step, std::uint8_t& colourIndex) {
  // At speed level 4 the step grows by 8 a pass, so the 128-step curve is crossed in 16 passes;
  // the step stays below 128 before the add, so the uint8 never overflows.
  step = static_cast<std::uint8_t>(step + LevelIndex(speedLevel) + kAreaBreathingStride);
  if (step < kBreathingSteps) return;
  // Each finished breath restarts the curve and moves the colour index on by one.
  step = 0;
  // The index stops at the wheel's end instead of wrapping; only the flash timer takes it round.
  colourIndex = colourIndex >= kWheelHues ? static_cast<std::uint8_t>(kWheelHues - 1)
                                          : static_cast<std::uint8_t>(colourIndex + 1);
}

void StepAreaSpectrum(std::uint32_t interval, std::uint32_t& counter, std::uint8_t& colourIndex) {
  // An interval of 0 or 1 advances the colour on every pass; an interval of 8 advances it on every
  // eighth.
  if (++counter < interval) return;
  counter = 0;
  // Wraps to 0 after the last hue.
  colourIndex = colourIndex >= kWheelHues - 1 ? 0 : static_cast<std::uint8_t>(colourIndex + 1);
}

void DrawCustomWave(LightingEngine& engine, const LightEffectStep& step, std::uint8_t phase,
                    std::uint8_t level) {
  // Forward waves start one hue past the phase; other directions count down from the wheel's end,
  // so phases 0 and 1 both start at kWheelHues - 1.
  std::size_t hue = step.ledDirection == 0 ? (phase + 1) % kWheelHues
                    : phase == 0           ? kWheelHues - 1
                                           : kWheelHues - phase;
  for (std::size_t led = 0; led < engine.LedCount(); ++led) {
    if (step.ledMultiColour != 0) {
      Paint(engine, led, Entry(Wheel(hue), level));
      // Neighbouring LEDs are 12 hues apart.
      hue = (hue + kCustomWaveSpacing) % kWheelHues;
    } else {
      // In one colour the index advances before it is used, so the first LED already sits 12
      // entries along the short curve.
      hue = (hue + kCustomWaveSpacing) % kShortBreathingSteps;
      Paint(engine, led, Entry(StepColour(step), Weigh(level, ShortBreathingCurve()[hue])));
    }
  }
}

}  // namespace

// Rows are searched in order and the first containing range wins; for example, keyboard mode 12 at
// speed 3 matches the 7..16 row and returns kNone with 1 tick.
StepChoice ChooseLightStep(LightClass lightClass, std::uint8_t mode, std::uint8_t speedLevel) {
  const std::span<const ModeRow> rows = ModesOf(lightClass);
  const auto row =
      std::ranges::find_if(rows, [mode](const ModeRow& r) { return r.first <= mode && mode <= r.last; });
  // Unlisted modes return an interval of 0; the custom player paces itself through each step's
  // speed.
  if (row == rows.end()) return {LightStep::kCustom, 0};
  return {row->step, (*row->intervals)[LevelIndex(speedLevel)]};
}

// One position step per call; every group then gets an offset 7 further along.
void MouseWave(LightingEngine& engine) {
  const std::uint8_t position = StepWave(engine);
  for (std::size_t group = 0; group < kMouseGroupCount; ++group) {
    const LedEntry entry = WaveEntry(engine, WaveOffset(position, group));
    for (std::uint8_t led : MouseLedGroup(group)) Paint(engine, led, entry);
  }
}

// Same as the mouse wave, but each LED is its own unit, so LED n sits at position + 1 + 7n.
void PadWave(LightingEngine& engine) {
  const std::uint8_t position = StepWave(engine);
  for (std::size_t led = 0; led < engine.LedCount(); ++led) {
    Paint(engine, led, WaveEntry(engine, WaveOffset(position, led)));
  }
}

// Order matters: step the position, seed, rotate the intensities, then draw, so the drawing shows
// the rotated state.
void MouseTravellingSegment(LightingEngine& engine, KeyEffects& effects) {
  StepSegmentPosition(engine);
  effects.SeedKeyEffects();
  effects.RotateKeyEffects(Forwards(engine));
  DrawSegment(engine, effects, kMouseGroupCount, MouseLedGroup);
}

// After the reset only the ring's first entry is marked.
void ResetForSegment(KeyEffects& effects) {
  effects.ResetKeyEffects();
  effects.Ring()[0] = 1;
}

// The pair segment rotates the ring against the direction flag, while PadLedSegment rotates with
// it.
void PadPairSegment(LightingEngine& engine, KeyEffects& effects, bool& everySecond) {
  MovePadSegment(engine, effects, everySecond, kPairRingEntries, !Forwards(engine));
  // Each of the seven pairs is one unit; both of its LEDs get the same entry.
  DrawSegment(engine, effects, kPadPairCount,
              [](std::size_t pair) { return std::span<const std::uint8_t>(kPadLedPairs[pair]); });
}

// Rotates the whole ring with the direction flag.
void PadLedSegment(LightingEngine& engine, KeyEffects& effects, bool& everySecond) {
  MovePadSegment(engine, effects, everySecond, KeyEffects::kRingSize, Forwards(engine));
  // Units are single LEDs, capped by both the frame and the key count.
  DrawSegment(engine, effects, std::min(engine.LedCount(), KeyEffects::kKeyCount),
              [](std::size_t led) { return std::array<std::size_t, 1>{led}; });
}

void ExternalColour(LightingEngine& engine) {
  const std::array<std::uint8_t, 3>& extra = engine.Parameters().extra;
  // The extra bytes give red, green and blue; the level value scales none of them, it only sets
  // the entry's intensity.
  FillFrame(engine, Entry({extra[0], extra[1], extra[2]}, LevelValue(engine)));
}

// All 170 entries are retriggered, even beyond the engine's LED count.
void ReactiveLeds::Trigger(std::minstd_rand& random) {
  std::uniform_int_distribution<int> hue(0, kWheelHues - 1);
  for (Led& led : leds_)
    led = {Phase::kRising, KeyEffects::kFullIntensity, static_cast<std::uint8_t>(hue(random))};
}

// A trigger starts the rise at full, so the first step shows full and the fade follows one step per 15.
void ReactiveLeds::Advance(Led& led) {
  switch (led.phase) {
    case Phase::kRising:
      // Clamped at 255 before the narrowing cast, so the rise cannot wrap.
      led.intensity = static_cast<std::uint8_t>(std::min(led.intensity + kStepAmount, 255));
      if (led.intensity == KeyEffects::kFullIntensity) led.phase = Phase::kFalling;
      return;
    case Phase::kFalling:
      // From 255 the fall takes 17 steps: 255, 240, … 15, then 0, where the phase ends.
      led.intensity =
          led.intensity > kStepAmount ? static_cast<std::uint8_t>(led.intensity - kStepAmount) : 0;
      if (led.intensity == 0) led.phase = Phase::kNone;
      return;
    case Phase::kNone:
      return;
  }
}

// Each LED advances once per step and is painted at the level weighed by its intensity; LEDs
// beyond the engine's count or beyond 170 are left alone.
void ReactiveLeds::Step(LightingEngine& engine) {
  const LightParameters& parameters = engine.Parameters();
  const std::size_t count = std::min(engine.LedCount(), leds_.size());
  for (std::size_t n = 0; n < count; ++n) {
    Led& led = leds_[n];
    Advance(led);
    // In colour the LED keeps the hue its trigger picked; otherwise every LED uses the parameters'
    // colour.
    const Rgb colour = parameters.multiColour != 0 ? Wheel(led.colourIndex) : parameters.colour;
    Paint(engine, n, Entry(colour, Weigh(LevelValue(engine), led.intensity)));
  }
}

// Every LED returns to no phase at zero intensity, so Step paints them dark.
void ReactiveLeds::Reset() {
  leds_.fill({});
}

// Out-of-range LEDs read as 0.
std::uint8_t ReactiveLeds::Intensity(std::size_t led) const {
  return led < leds_.size() ? leds_[led].intensity : 0;
}

// Only the list, index and start time restart; the pass count, phase, flash colour and blink state
// carry over from the previous list.
void CustomEffectPlayer::SetSteps(std::vector<LightEffectStep> steps, std::uint32_t nowMs) {
  steps_ = std::move(steps);
  index_ = 0;
  stepBeganMs_ = nowMs;
}

void CustomEffectPlayer::Pass(LightingEngine& engine, std::uint32_t nowMs) {
  // Returning early also keeps NextStepAfterItsTime from indexing an empty list.
  if (steps_.empty()) return engine.ClearLightFrame();
  const LightEffectStep& step = steps_[index_];
  // Counted on every pass, flash steps included, and the count is shared across steps.
  const bool due = CountPass(step);
  // The flash runs its phase and timer on every pass; the other modes draw when their interval is due.
  if (static_cast<CustomMode>(step.ledRegMode) == CustomMode::kFlash) {
    Flash(engine, step, nowMs);
  } else if (due) {
    Draw(engine, step);
  }
  // Runs on every pass, whether or not the step drew.
  NextStepAfterItsTime(nowMs);
}

bool CustomEffectPlayer::CountPass(const LightEffectStep& step) {
  const bool colourCycle = static_cast<CustomMode>(step.ledRegMode) == CustomMode::kColourCycle;
  // Colour cycles use the fast table, so at the top speed (interval 0) they draw on every pass;
  // other modes at speed 0 draw on every eighth.
  const Intervals& intervals = colourCycle ? kFastIntervals : kStandardIntervals;
  if (++passes_ < intervals[LevelIndex(step.ledSpeed)]) return false;
  passes_ = 0;
  return true;
}

void CustomEffectPlayer::Draw(LightingEngine& engine, const LightEffectStep& step) {
  const std::uint8_t level = BrightnessValue(step.ledBrightness);
  switch (static_cast<CustomMode>(step.ledRegMode)) {
    case CustomMode::kBreathing: {
      // The phase is shared with the other modes, so a breathing step resumes from where the
      // previous step left it, reduced to 128 entries.
      phase_ = static_cast<std::uint8_t>((phase_ + 1) % kBreathingSteps);
      // A multi-colour breathing step stays at the wheel's first hue.
      const Rgb colour = step.ledMultiColour != 0 ? Wheel(0) : StepColour(step);
      return FillFrame(engine, Entry(colour, Weigh(level, BreathingCurve()[phase_])));
    }
    case CustomMode::kStatic:
      // The static step does not show its phase, but the steps after it start from where it left it.
      phase_ = phase_ >= kCustomStaticPhaseLast ? 0 : static_cast<std::uint8_t>(phase_ + 1);
      return FillFrame(engine, Entry(StepColour(step), level));
    case CustomMode::kWave:
      phase_ = static_cast<std::uint8_t>((phase_ + 1) % kWheelHues);
      return DrawCustomWave(engine, step, phase_, level);
    case CustomMode::kColourCycle:
      // Every LED shows the same hue, which advances one per due pass.
      phase_ = static_cast<std::uint8_t>((phase_ + 1) % kWheelHues);
      return FillFrame(engine, Entry(Wheel(phase_), level));
    case CustomMode::kFlash:
      return;
  }
  // Other modes of a file's step draw nothing.
}

// The phase advances on every pass, whether or not the blink toggles.
void CustomEffectPlayer::Flash(LightingEngine& engine, const LightEffectStep& step, std::uint32_t nowMs) {
  phase_ = static_cast<std::uint8_t>((phase_ + 1) % kCustomFlashPhases);
  // Unsigned difference: the tick wraps after 49.7 days.
  if (nowMs - lastToggleMs_ >= FlashPeriodMs(engine.Parameters().speed)) {
    blink_ = !blink_;
    lastToggleMs_ = nowMs;
    // The phase is below 128 here, so adding 14 stays within a byte.
    colourIndex_ = static_cast<std::uint8_t>(phase_ + kCustomFlashColourOffset);
  }
  // Off half-periods clear the whole frame.
  if (!blink_) return engine.ClearLightFrame();
  const Rgb colour = step.ledMultiColour != 0 ? Wheel(colourIndex_) : StepColour(step);
  // Full step brightness, not weighed by any curve.
  FillFrame(engine, Entry(colour, BrightnessValue(step.ledBrightness)));
}

void CustomEffectPlayer::NextStepAfterItsTime(std::uint32_t nowMs) {
  // Negative step times count as 0.
  const auto stepMs = static_cast<std::uint32_t>(std::max(steps_[index_].time, 0));
  // The step ends only once strictly more than its time has passed; with time 0 it moves on at the
  // first pass with a later tick.
  if (nowMs - stepBeganMs_ <= stepMs) return;
  // At most one step advances per pass, however late the pass is; the last step wraps to the
  // first.
  index_ = (index_ + 1) % steps_.size();
  stepBeganMs_ = nowMs;
}

void AreaPass::SetList(std::vector<LightListEntry> list, std::uint32_t nowMs) {
  // Keeps at most 170 entries, matching state_.
  if (list.size() > kMaxAreaLeds) list.resize(kMaxAreaLeds);
  list_ = std::move(list);
  // LEDs beyond the new list's length are zeroed too.
  state_.fill({});
  for (std::size_t led = 0; led < list_.size(); ++led) state_[led] = FreshState(list_[led], nowMs);
}

// Every entry's flash timer runs whatever its mode and moves the entry's colour, so every entry gets the
// period of its own speed: a period of 0 would move the colour on every pass. A flash entry's timer
// starts as long expired, so the LED lights at once instead of staying dark for a period (1.6 s at the
// slowest speed) after every list change.
AreaPass::LedState AreaPass::FreshState(const LightListEntry& entry, std::uint32_t nowMs) {
  // The timer's reference time is now; toggleDue makes a flash entry's first toggle independent of
  // it.
  return {.flashPeriodMs = FlashPeriodMs(entry.ledSpeed),
          .lastToggleMs = nowMs,
          .toggleDue = static_cast<AreaMode>(entry.ledRegMode) == AreaMode::kFlash,
          .spectrumInterval = kStandardIntervals[LevelIndex(entry.ledSpeed)]};
}

// Flash timers run for every entry, even those beyond the engine's LED count; only LEDs the engine
// has are drawn.
void AreaPass::Pass(LightingEngine& engine, std::uint32_t nowMs) {
  for (std::size_t led = 0; led < list_.size(); ++led) {
    RunFlashTimer(state_[led], nowMs);
    if (led < engine.LedCount()) DrawLed(engine, led, list_[led], state_[led]);
  }
}

void AreaPass::RunFlashTimer(LedState& state, std::uint32_t nowMs) {
  // Fires when a first toggle is due or a full period has passed; the unsigned difference keeps
  // this right across tick wrap.
  if (!state.toggleDue && nowMs - state.lastToggleMs < state.flashPeriodMs) return;
  state.toggleDue = false;
  state.blink = !state.blink;
  state.lastToggleMs = nowMs;
  const int next = state.colourIndex + kAreaFlashColourAdvance;
  // At or past the wheel's end the index restarts at 0 rather than wrapping by the remainder.
  state.colourIndex = next >= static_cast<int>(kWheelHues) ? 0 : static_cast<std::uint8_t>(next);
}

void AreaPass::DrawLed(LightingEngine& engine, std::size_t led, const LightListEntry& entry,
                       LedState& state) {
  const std::uint8_t level = BrightnessValue(entry.ledBrightness);
  // The colour index is moved both by the flash timer and by the breathing or spectrum stepping,
  // so a multi-colour breathing or spectrum entry also jumps 14 hues on each flash toggle.
  switch (static_cast<AreaMode>(entry.ledRegMode)) {
    case AreaMode::kBreathing:
      // An entry not marked present leaves the LED as the step drew it and does not advance its
      // breathing.
      if (entry.present == 0) return;
      StepAreaBreathing(entry.ledSpeed, state.breathingStep, state.colourIndex);
      return Paint(
          engine, led,
          Entry(AreaColour(entry, state.colourIndex), Weigh(level, BreathingCurve()[state.breathingStep])));
    case AreaMode::kStatic:
      // Static ignores the entry's multi-colour flag.
      return Paint(engine, led, Entry(EntryColour(entry), level));
    case AreaMode::kFlash:
      // The dark half paints a default LedEntry rather than leaving the LED untouched.
      return Paint(engine, led,
                   state.blink ? Entry(AreaColour(entry, state.colourIndex), level) : LedEntry{});
    case AreaMode::kSpectrum:
      // As with breathing, a non-present entry neither draws nor advances its spectrum counter.
      if (entry.present == 0) return;
      StepAreaSpectrum(state.spectrumInterval, state.spectrumCounter, state.colourIndex);
      return Paint(engine, led, Entry(Wheel(state.colourIndex), level));
    case AreaMode::kOff:
      return Paint(engine, led, LedEntry{});
  }
  // Modes the pass does not draw leave the LED as the mode's step made it.
}

}  // namespace nimbel
