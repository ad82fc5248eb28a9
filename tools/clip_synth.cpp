#include "tools/clip_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

namespace clip_tool {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

// A small generator of its own, so the clips do not change when the game's generator does.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // -1..1
  double white() { return static_cast<double>(next() >> 11) / static_cast<double>(1ull << 52) - 1.0; }
  // lo..hi
  double range(double lo, double hi) { return lo + (hi - lo) * (white() * 0.5 + 0.5); }

 private:
  std::uint64_t state_;
};

// One-pole low-pass: `a` near 1 is dark.
struct LowPass {
  double a;
  double y = 0.0;
  double operator()(double x) { return y = y * a + x * (1.0 - a); }
};

int frames(double seconds) { return static_cast<int>(seconds * kRate); }

// Scales the loudest sample to `peak` and fades the last few milliseconds out, so effects end clean.
void finish(std::vector<float>& s, double peak) {
  float top = 0.0f;
  for (float v : s) top = std::max(top, std::fabs(v));
  if (top <= 0.0f) return;
  const auto k = static_cast<float>(peak / top);
  const int tail = std::min<int>(static_cast<int>(s.size()), frames(0.004));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] *= k;
    const auto left = static_cast<int>(s.size() - i);
    if (left <= tail) s[i] *= static_cast<float>(left) / static_cast<float>(tail);
  }
}

Clip effect(std::string path, std::vector<float> samples, double peak) {
  finish(samples, peak);
  Clip c;
  c.path = std::move(path);
  c.samples = std::move(samples);
  return c;
}

// A heavy foot on soil: a low thump under a short burst of dark noise.
std::vector<float> footstep(Noise& rnd) {
  const int n = frames(0.28);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass soil{0.93};
  const double thump = rnd.range(48.0, 62.0);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double body = std::sin(kTau * thump * t * (1.0 - 0.6 * t)) * std::exp(-t * 22.0);
    const double grit = soil(rnd.white()) * std::exp(-t * 35.0) * 3.0;
    s[static_cast<std::size_t>(i)] = static_cast<float>(body * 0.8 + grit);
  }
  return s;
}

// Jaws closing: two sharp snaps of bright noise over a short, dull crunch.
std::vector<float> bite(Noise& rnd) {
  const int n = frames(0.36);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass crunch{0.8};
  const double second = rnd.range(0.06, 0.09);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double w = rnd.white();
    double v = w * std::exp(-t * 90.0);
    if (t >= second) v += w * 0.8 * std::exp(-(t - second) * 70.0);
    v += crunch(rnd.white()) * std::exp(-t * 12.0) * 1.5;
    v += std::sin(kTau * 180.0 * t) * std::exp(-t * 40.0) * 0.4;
    s[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return s;
}

// A roar: a buzzing voice sliding down, with breath noise and a slow tremble.
std::vector<float> roar(Noise& rnd) {
  const double seconds = 1.4;
  const int n = frames(seconds);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass throat{0.85};
  LowPass breath{0.6};
  const double f0 = rnd.range(105.0, 125.0);
  const double f1 = rnd.range(62.0, 74.0);
  const double tremble = rnd.range(5.0, 8.0);
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double u = t / seconds;
    const double f = f0 + (f1 - f0) * u + 3.0 * std::sin(kTau * tremble * t);
    phase += f / kRate;
    phase -= std::floor(phase);
    const double saw = 2.0 * phase - 1.0;
    const double env = std::min(1.0, t / 0.12) * std::pow(1.0 - u, 0.7);
    const double v = throat(saw) * 1.6 + breath(rnd.white()) * 0.35;
    s[static_cast<std::size_t>(i)] = static_cast<float>(v * env);
  }
  return s;
}

// Picking something up: two quick rising tones.
std::vector<float> pickup(Noise& rnd) {
  const int n = frames(0.26);
  std::vector<float> s(static_cast<std::size_t>(n));
  const double base = rnd.range(860.0, 900.0);
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = t < 0.09 ? base : base * 1.5;
    const double start = t < 0.09 ? 0.0 : 0.09;
    phase += f / kRate;
    const double env = std::exp(-(t - start) * 18.0) * std::min(1.0, (t - start) / 0.004);
    s[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTau * phase) * env);
  }
  return s;
}

// A button: a very short, bright tick.
std::vector<float> click(Noise& rnd) {
  const int n = frames(0.05);
  std::vector<float> s(static_cast<std::size_t>(n));
  const double f = rnd.range(1900.0, 2100.0);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[static_cast<std::size_t>(i)] =
        static_cast<float>((std::sin(kTau * f * t) + 0.3 * rnd.white()) * std::exp(-t * 120.0));
  }
  return s;
}

// Good news (a quest done, a level reached): a bell of three partials.
std::vector<float> chime(Noise& rnd) {
  const int n = frames(0.8);
  std::vector<float> s(static_cast<std::size_t>(n));
  const double f = rnd.range(640.0, 680.0);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = std::sin(kTau * f * t) * std::exp(-t * 4.0) + 0.5 * std::sin(kTau * f * 2.76 * t) * std::exp(-t * 7.0) +
                     0.25 * std::sin(kTau * f * 5.4 * t) * std::exp(-t * 11.0);
    s[static_cast<std::size_t>(i)] = static_cast<float>(v * std::min(1.0, t / 0.003));
  }
  return s;
}

// The lake's music: eight bars of a soft minor arpeggio over a held drone, a whole number of beats
// long so it loops without a seam.
Clip music(Noise& rnd) {
  constexpr double kBeat = 0.5;
  constexpr int kBeats = 16;
  const int n = frames(kBeat * kBeats);
  std::vector<float> s(static_cast<std::size_t>(n));
  // A minor pentatonic, two octaves from A3.
  static constexpr std::array<double, 10> kScale = {220.0, 261.63, 293.66, 329.63, 392.0,
                                                    440.0, 523.25, 587.33, 659.26, 783.99};
  std::array<double, kBeats> notes{};
  for (double& f : notes) f = kScale[static_cast<std::size_t>(rnd.next() % kScale.size())];
  const int beat_frames = frames(kBeat);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const int b = i / beat_frames;
    const double tb = static_cast<double>(i - b * beat_frames) / kRate;
    const double f = notes[static_cast<std::size_t>(b)];
    const double pluck = std::sin(kTau * f * t) * std::exp(-tb * 5.0) * std::min(1.0, tb / 0.01);
    // The drone's frequencies complete whole cycles over the loop.
    const double drone = 0.35 * std::sin(kTau * 110.0 * t) + 0.2 * std::sin(kTau * 165.0 * t);
    s[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * pluck + drone * 0.6);
  }
  float top = 0.0f;
  for (float v : s) top = std::max(top, std::fabs(v));
  for (float& v : s) v *= 0.7f / top;
  Clip c;
  c.path = "Audios/Music/LakeLoop";
  c.format = engine::SoundFileFormat::OggVorbis;
  c.samples = std::move(s);
  return c;
}

// A body hitting water: a burst of bright noise that darkens as it falls, with a hollow low plop
// and a few late droplets.
std::vector<float> splash(Noise& rnd) {
  const int n = frames(0.9);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass spray{0.35};
  LowPass wash{0.9};
  const double plop = rnd.range(70.0, 90.0);
  double drops[5];
  for (double& d : drops) d = rnd.range(0.18, 0.7);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    spray.a = std::min(0.95, 0.35 + t * 0.8);  // the spray darkens as it settles
    double v = spray(rnd.white()) * std::exp(-t * 6.0) * std::min(1.0, t / 0.006) * 2.0;
    v += wash(rnd.white()) * std::exp(-t * 3.0) * 2.5;
    v += std::sin(kTau * plop * t * (1.0 + 0.8 * t)) * std::exp(-t * 14.0) * 0.7;
    for (double d : drops) {
      if (t >= d) v += std::sin(kTau * 1400.0 * (t - d) * (1.0 + 4.0 * (t - d))) * std::exp(-(t - d) * 90.0) * 0.25;
    }
    s[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return s;
}

// Fades the clip's last `seam` frames into its first and cuts them off, so it loops without a click.
void close_loop(std::vector<float>& s, int seam) {
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < seam; ++i) {
    const auto k = static_cast<float>(i) / static_cast<float>(seam);
    float& head = s[static_cast<std::size_t>(i)];
    const float tail = s[static_cast<std::size_t>(n - seam + i)];
    head = head * k + tail * (1.0f - k);
  }
  s.resize(static_cast<std::size_t>(n - seam));
}

// A loop scaled to `peak`, without the fade at its end that effects get.
Clip loop(std::string path, std::vector<float> samples, float peak) {
  float top = 0.0f;
  for (float v : samples) top = std::max(top, std::fabs(v));
  if (top > 0.0f)
    for (float& v : samples) v *= peak / top;
  Clip c;
  c.path = std::move(path);
  c.samples = std::move(samples);
  return c;
}

// Under water: a muffled, slowly breathing rumble that loops without a seam (its swell and tone
// finish whole cycles over the clip, and the noise fades across the seam).
std::vector<float> underwater(Noise& rnd) {
  constexpr double kSeconds = 2.0;
  const int n = frames(kSeconds);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass deep{0.985};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double swell = 0.7 + 0.3 * std::sin(kTau * t / kSeconds);
    const double v = deep(rnd.white()) * 12.0 + 0.25 * std::sin(kTau * 55.0 * t);
    s[static_cast<std::size_t>(i)] = static_cast<float>(v * swell);
  }
  close_loop(s, frames(0.1));
  return s;
}

// Air rushing past the wings: a hiss between a dark and a bright filter that swells in two gusts of
// unequal strength, looping without a seam like the hum.
std::vector<float> wind(Noise& rnd) {
  constexpr double kSeconds = 1.7;
  const int n = frames(kSeconds);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass bright{0.55};
  LowPass dark{0.97};
  const double second = rnd.range(0.35, 0.6);  // the weaker gust's share
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double gust =
        0.55 + 0.3 * std::sin(kTau * t / kSeconds) + 0.15 * second * std::sin(2.0 * kTau * t / kSeconds);
    const double x = rnd.white();
    const double v = bright(x) - dark(x) * 0.8;
    s[static_cast<std::size_t>(i)] = static_cast<float>(v * gust);
  }
  close_loop(s, frames(0.1));
  return s;
}

// A large animal sniffing: three short breaths of soft, airy noise, the last the longest.
std::vector<float> sniff(Noise& rnd) {
  const int n = frames(0.7);
  std::vector<float> s(static_cast<std::size_t>(n));
  LowPass air{0.5};
  const double starts[3] = {0.0, rnd.range(0.14, 0.18), rnd.range(0.3, 0.36)};
  const double lengths[3] = {0.09, 0.09, 0.25};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double env = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double u = (t - starts[k]) / lengths[k];
      if (u >= 0.0 && u <= 1.0) env = std::max(env, std::sin(3.141592653589793 * u));
    }
    s[static_cast<std::size_t>(i)] = static_cast<float>(air(rnd.white()) * env);
  }
  return s;
}

}  // namespace

std::vector<Clip> synthesise(std::uint64_t seed) {
  // Each clip has its own stream, so changing one leaves the others as they were.
  auto stream = [seed](std::uint64_t k) { return Noise(seed * 131 + k); };
  std::vector<Clip> out;
  Noise a = stream(1), b = stream(2), c = stream(3), d = stream(4), e = stream(5), f = stream(6), g = stream(7);
  out.push_back(effect("Audios/Effects/Footstep", footstep(a), 0.9));
  out.push_back(effect("Audios/Effects/Bite", bite(b), 0.9));
  out.push_back(effect("Audios/Effects/Roar", roar(c), 0.95));
  out.push_back(effect("Audios/Effects/PickUp", pickup(d), 0.7));
  out.push_back(effect("Audios/Effects/ButtonClick", click(e), 0.6));
  out.push_back(effect("Audios/Effects/Chime", chime(f), 0.7));
  out.push_back(music(g));
  Noise h = stream(8), u = stream(9);
  out.push_back(effect("Audios/Effects/Splash", splash(h), 0.85));
  out.push_back(loop("Audios/Effects/Underwater", underwater(u), 0.5f));
  Noise v = stream(10);
  out.push_back(effect("Audios/Effects/Sniff", sniff(v), 0.6));
  Noise w = stream(11);
  out.push_back(loop("Audios/Effects/Wind", wind(w), 0.6f));
  return out;
}

std::filesystem::path clip_file(const Clip& clip) {
  return std::filesystem::path("assets") /
         (clip.path + (clip.format == engine::SoundFileFormat::Wav16 ? ".wav" : ".ogg"));
}

bool write_clips(const std::vector<Clip>& clips, const std::filesystem::path& content, std::string& error) {
  for (const Clip& c : clips) {
    const std::filesystem::path file = content / clip_file(c);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      error = file.parent_path().string() + ": " + ec.message();
      return false;
    }
    if (!engine::write_sound_file(file, c.samples, c.frequency, c.channels, c.format, &error)) return false;
  }
  return true;
}

}  // namespace clip_tool
