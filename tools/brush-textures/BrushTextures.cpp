// Brush texture recipes.
//
//   1. Randomness and noise: a seeded generator, hashed lattice noise, fbm, cell noise.
//   2. Alpha fields and drawing helpers: soft discs, strokes, blur, shape coverage.
//   3. Recipes, one family per catalog category, plus the pencil and the crayon.
//   4. The table of textures and the contact sheet.
//
// Everything works in unit coordinates: u and v run from -1 to 1 across the square, with
// (0, 0) in the middle. Every texture fades to nothing before the inscribed circle's rim,
// so a turned stamp never shows the corners of its square.
#include "BrushTextures.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>

namespace brushtextures {
namespace {

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------- 1. randomness and noise

// splitmix64: small, fast and the same on every platform (unlike std distributions).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double low, double high) { return low + (high - low) * uniform(); }
    double normal() {  // Box-Muller
        const double a = std::max(uniform(), 1e-12), b = uniform();
        return std::sqrt(-2 * std::log(a)) * std::cos(2 * kPi * b);
    }

private:
    uint64_t state_;
};

uint64_t seedFor(const std::string& name) {  // FNV-1a
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

double hash01(int64_t x, int64_t y, uint64_t seed) {
    uint64_t h = seed ^ (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full);
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 29)) * 0x94D049BB133111EBull;
    h ^= h >> 32;
    return double(h & 0xFFFFFFFFull) / 4294967295.0;
}

double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Value noise on an integer lattice, 0..1.
double noise(double x, double y, uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = int64_t(fx), iy = int64_t(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum of octaves, normalised to 0..1.
double fbm(double x, double y, uint64_t seed, int octaves = 4, double gain = 0.5) {
    double sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise(x, y, seed + uint64_t(i) * 7919);
        total += amplitude;
        amplitude *= gain;
        x *= 2.03, y *= 2.03;
    }
    return sum / total;
}

// Noise around a circle: a smooth, periodic function of the angle.
double angularNoise(double angle, double frequency, uint64_t seed, int octaves = 4) {
    return fbm(std::cos(angle) * frequency + 50, std::sin(angle) * frequency + 50, seed, octaves);
}

// Distance to the nearest of the jittered cell points (Worley noise), in cell units.
double cellDistance(double x, double y, uint64_t seed) {
    const auto ix = int64_t(std::floor(x)), iy = int64_t(std::floor(y));
    double best = 9;
    for (int64_t j = iy - 1; j <= iy + 1; ++j)
        for (int64_t i = ix - 1; i <= ix + 1; ++i) {
            const double px = double(i) + hash01(i, j, seed), py = double(j) + hash01(i, j, seed + 1);
            best = std::min(best, std::hypot(px - x, py - y));
        }
    return best;
}

// Fine grain without the lattice's grid: two octaves sampled in turned frames.
double grainNoise(double x, double y, uint64_t seed) {
    const double c1 = 0.8776, s1 = 0.4794, c2 = 0.6216, s2 = -0.7833;  // turns of 0.5 and -0.9 rad
    const double a = noise(x * c1 - y * s1, x * s1 + y * c1, seed);
    const double b = noise((x * c2 - y * s2) * 1.9 + 3.1, (x * s2 + y * c2) * 1.9 + 7.3, seed + 1);
    return 0.6 * a + 0.4 * b;
}

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- 2. alpha fields

class Field {
public:
    explicit Field(int size) : size_(size), values_(size_t(size) * size, 0.0) {}
    int size() const { return size_; }
    double& at(int x, int y) { return values_[size_t(y) * size_ + x]; }
    double at(int x, int y) const { return values_[size_t(y) * size_ + x]; }
    double u(int x) const { return (x + 0.5) / size_ * 2 - 1; }
    double v(int y) const { return (y + 0.5) / size_ * 2 - 1; }
    double pixel() const { return 2.0 / size_; }  // one pixel in unit coordinates

    // Sets every pixel from a function of its unit coordinates.
    void fill(const std::function<double(double, double)>& f) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) at(x, y) = f(u(x), v(y));
    }
    // Combines a function of the unit coordinates into every pixel.
    void apply(const std::function<double(double, double, double)>& f) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) at(x, y) = f(u(x), v(y), at(x, y));
    }
    void multiply(const Field& other) {
        for (size_t i = 0; i < values_.size(); ++i) values_[i] *= other.values_[i];
    }

    // Paints a soft disc: full strength inside `radius`, fading over `softness` outside it.
    // Overlapping discs keep the stronger value.
    void disc(double cu, double cv, double radius, double softness, double strength = 1) {
        const double reach = radius + softness;
        box(cu, cv, reach, [&](int x, int y) {
            const double d = std::hypot(u(x) - cu, v(y) - cv);
            const double a = strength * (1 - smoothstep(radius, reach, d));
            at(x, y) = std::max(at(x, y), a);
        });
    }
    // A line from a to b whose radius goes from ra to rb, with soft sides.
    void taperedLine(double au, double av, double bu, double bv, double ra, double rb, double softness,
                     double strength = 1) {
        const double reach = std::max(ra, rb) + softness;
        const double minU = std::min(au, bu) - reach, maxU = std::max(au, bu) + reach;
        const double minV = std::min(av, bv) - reach, maxV = std::max(av, bv) + reach;
        const double du = bu - au, dv = bv - av, length2 = std::max(du * du + dv * dv, 1e-12);
        for (int y = 0; y < size_; ++y) {
            if (v(y) < minV || v(y) > maxV) continue;
            for (int x = 0; x < size_; ++x) {
                if (u(x) < minU || u(x) > maxU) continue;
                const double t = std::clamp(((u(x) - au) * du + (v(y) - av) * dv) / length2, 0.0, 1.0);
                const double d = std::hypot(u(x) - (au + du * t), v(y) - (av + dv * t));
                const double r = ra + (rb - ra) * t;
                const double a = strength * (1 - smoothstep(r, r + softness, d));
                at(x, y) = std::max(at(x, y), a);
            }
        }
    }

    // Three box blurs, close to a Gaussian with the given radius in pixels.
    void blur(double radiusPixels) {
        const int r = std::max(1, int(std::lround(radiusPixels * 0.6)));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(r, true);
            boxBlur(r, false);
        }
    }

    // One pass of a 1-2-1 filter each way: takes the hard edge off single pixels.
    void soften() {
        std::vector<double> out(values_.size());
        auto value = [&](int x, int y) { return at(std::clamp(x, 0, size_ - 1), std::clamp(y, 0, size_ - 1)); };
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                double sum = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) sum += value(x + i, y + j) * (2 - std::abs(i)) * (2 - std::abs(j));
                out[size_t(y) * size_ + x] = sum / 16;
            }
        values_ = std::move(out);
    }

    // Coverage of a shape given by an inside test, 4 × 4 samples per pixel.
    void shape(const std::function<bool(double, double)>& inside, double strength = 1) {
        const double step = pixel() / 4;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                int hits = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        if (inside(u(x) - pixel() / 2 + (i + 0.5) * step, v(y) - pixel() / 2 + (j + 0.5) * step)) ++hits;
                at(x, y) = std::max(at(x, y), strength * hits / 16.0);
            }
    }

private:
    template <class F>
    void box(double cu, double cv, double reach, F f) {
        const int x0 = std::max(0, int(std::floor((cu - reach + 1) / 2 * size_)));
        const int x1 = std::min(size_ - 1, int(std::ceil((cu + reach + 1) / 2 * size_)));
        const int y0 = std::max(0, int(std::floor((cv - reach + 1) / 2 * size_)));
        const int y1 = std::min(size_ - 1, int(std::ceil((cv + reach + 1) / 2 * size_)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) f(x, y);
    }
    void boxBlur(int r, bool horizontal) {
        std::vector<double> out(values_.size());
        for (int line = 0; line < size_; ++line) {
            double sum = 0;
            auto value = [&](int i) {
                i = std::clamp(i, 0, size_ - 1);
                return horizontal ? at(i, line) : at(line, i);
            };
            for (int i = -r; i <= r; ++i) sum += value(i);
            for (int i = 0; i < size_; ++i) {
                (horizontal ? out[size_t(line) * size_ + i] : out[size_t(i) * size_ + line]) = sum / (2 * r + 1);
                sum += value(i + r + 1) - value(i - r);
            }
        }
        values_ = std::move(out);
    }

    int size_;
    std::vector<double> values_;
};

// The rim every texture fades out before: no stamp reaches its square's edge.
void fadeToRim(Field& field) {
    field.apply([](double u, double v, double a) { return a * (1 - smoothstep(0.9, 0.99, std::hypot(u, v))); });
}

// A round footprint whose edge wanders with angular noise; 1 inside, soft edge.
double raggedFootprint(double u, double v, double radius, double roughness, double softness, uint64_t seed,
                       double aspect = 1) {
    const double r = std::hypot(u, v * aspect);
    const double angle = std::atan2(v, u);
    const double edge = radius * (1 + roughness * (angularNoise(angle, 2.5, seed) - 0.5) * 2);
    return 1 - smoothstep(edge - softness, edge, r);
}

// ---------------------------------------------------------------- 3. recipes

// Dry chalk: a ragged footprint broken by paper tooth (streaky grain) and speckle, so the
// stroke shows the paper through it.
struct Chalk {
    double radius = 0.75, roughness = 0.12, aspect = 1;
    double grain = 40;         // fine grain cells across the square
    double streak = 2.5;       // grain stretched along the stroke
    double coverage = 0.55;    // share of the tooth the chalk reaches
    double speckle = 0.25;     // fine salt-and-pepper holes
};

Field chalk(int size, uint64_t seed, const Chalk& p) {
    Field field(size);
    field.fill([&](double u, double v) {
        const double foot = raggedFootprint(u, v, p.radius, p.roughness, 0.2, seed, p.aspect);
        // Tooth: fine grain (a few pixels per cell) over broad patches where the stick lifts.
        const double fine = grainNoise(u * p.grain / p.streak + 10, v * p.grain + 10, seed + 1);
        const double broad = fbm(u * 3 + 20, v * 3 + 20, seed + 3, 3);
        const double tooth = 0.6 * fine + 0.4 * broad;
        // The centre presses harder than the edge: more of the tooth is covered there.
        const double reach = p.coverage * (0.55 + 0.45 * foot);
        const double grainy = smoothstep(1 - reach - 0.06, 1 - reach + 0.06, tooth);
        const double dust = hash01(int64_t((u + 1) * size), int64_t((v + 1) * size), seed + 2);
        const double speck = 1 - p.speckle * smoothstep(0.5, 1.0, dust);
        return foot * grainy * speck;
    });
    field.soften();
    fadeToRim(field);
    return field;
}

// Pattern stamps: solid motifs with a soft one-pixel edge and a faint printed grain.
Field pattern(int size, uint64_t seed, const std::function<bool(double, double)>& inside) {
    Field field(size);
    field.shape(inside);
    field.blur(1.6);
    field.apply([&](double u, double v, double a) { return a * (0.88 + 0.12 * fbm(u * 9 + 3, v * 9 + 3, seed, 3)); });
    fadeToRim(field);
    return field;
}

bool insidePolygon(double u, double v, const std::vector<std::pair<double, double>>& points) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

std::vector<std::pair<double, double>> starPoints(int arms, double outer, double inner, double turn) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < arms * 2; ++i) {
        const double angle = turn + i * kPi / arms;
        const double r = i % 2 ? inner : outer;
        points.emplace_back(r * std::cos(angle), r * std::sin(angle));
    }
    return points;
}

double segmentDistance(double u, double v, double au, double av, double bu, double bv) {
    const double du = bu - au, dv = bv - av;
    const double t = std::clamp(((u - au) * du + (v - av) * dv) / (du * du + dv * dv), 0.0, 1.0);
    return std::hypot(u - au - du * t, v - av - dv * t);
}

bool inEllipse(double u, double v, double cu, double cv, double ru, double rv, double angle = 0) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = (u - cu) * c + (v - cv) * s, y = -(u - cu) * s + (v - cv) * c;
    return (x * x) / (ru * ru) + (y * y) / (rv * rv) <= 1;
}

Field patternMotif(int size, uint64_t seed, int index) {
    switch (index) {
        case 0: {  // five-pointed star
            const auto star = starPoints(5, 0.82, 0.34, -kPi / 2);
            return pattern(size, seed, [&](double u, double v) { return insidePolygon(u, v, star); });
        }
        case 1:  // heart
            return pattern(size, seed, [](double u, double v) {
                const double x = u / 0.66, y = -(v + 0.06) / 0.74;
                const double a = x * x + y * y - 1;
                return a * a * a - x * x * y * y * y <= 0;
            });
        case 2:  // ring
            return pattern(size, seed, [](double u, double v) { return std::abs(std::hypot(u, v) - 0.58) < 0.17; });
        case 3:  // flower: five petals around a hollow-ringed heart
            return pattern(size, seed, [](double u, double v) {
                const double r = std::hypot(u, v), angle = std::atan2(v, u);
                const double petal = 0.3 + 0.55 * std::pow(std::abs(std::cos(2.5 * angle)), 0.8);
                return r < petal && !(r > 0.2 && r < 0.27);
            });
        case 4:  // diamond
            return pattern(size, seed, [](double u, double v) { return std::abs(u) / 0.52 + std::abs(v) / 0.85 <= 1; });
        case 5:  // crescent moon
            return pattern(size, seed, [](double u, double v) {
                return std::hypot(u + 0.05, v) < 0.75 && std::hypot(u - 0.32, v + 0.18) > 0.6;
            });
        case 6:  // snowflake: six spokes with side branches
            return pattern(size, seed, [](double u, double v) {
                for (int i = 0; i < 6; ++i) {
                    const double a = i * kPi / 3, c = std::cos(a), s = std::sin(a);
                    if (segmentDistance(u, v, 0, 0, 0.82 * c, 0.82 * s) < 0.06) return true;
                    for (double along : {0.4, 0.6}) {
                        const double bu = along * c, bv = along * s, len = 0.42 - 0.35 * along;
                        for (double side : {-1.0, 1.0}) {
                            const double b = a + side * kPi / 4;
                            if (segmentDistance(u, v, bu, bv, bu + len * std::cos(b), bv + len * std::sin(b)) < 0.045)
                                return true;
                        }
                    }
                }
                return std::hypot(u, v) < 0.14;
            });
        default:  // paw print: a pad and four toes
            return pattern(size, seed, [](double u, double v) {
                if (inEllipse(u, v, 0, 0.28, 0.42, 0.34)) return true;
                const double toes[4][3] = {{-0.55, -0.12, 0.35}, {-0.22, -0.5, 0.12}, {0.22, -0.5, -0.12}, {0.55, -0.12, -0.35}};
                for (const auto& t : toes)
                    if (inEllipse(u, v, t[0], t[1], 0.15, 0.2, t[2])) return true;
                return false;
            });
    }
}

// Smudges: faint, soft stamps with streaks along the stroke, so dense overlapping stamps
// smear into each other.
Field smudge(int size, uint64_t seed, int index) {
    Field field(size);
    switch (index) {
        case 0:  // soft round smear with fine streaks
            field.fill([&](double u, double v) {
                const double body = std::exp(-(u * u + v * v) / (2 * 0.33 * 0.33));
                return 0.5 * body * (0.6 + 0.4 * fbm(u * 2 + 5, v * 24 + 5, seed, 3));
            });
            break;
        case 1:  // streaky bristle smear: long broken streaks
            field.fill([&](double u, double v) {
                const double body = std::exp(-(u * u / (2 * 0.5 * 0.5) + v * v / (2 * 0.3 * 0.3)));
                const double streaks = fbm(u * 1.5 + 9, v * 34 + 9, seed, 4);
                return 0.55 * body * smoothstep(0.35, 0.75, streaks);
            });
            break;
        case 2:  // cloudy blot
            field.fill([&](double u, double v) {
                const double body = raggedFootprint(u, v, 0.72, 0.2, 0.4, seed);
                return 0.5 * body * smoothstep(0.2, 0.65, fbm(u * 2.5 + 2, v * 2.5 + 2, seed + 4, 5));
            });
            break;
        case 3:  // wide flat smear with dry, broken edges
            field.fill([&](double u, double v) {
                const double body = (1 - smoothstep(0.35, 0.8, std::abs(v) * 1.6)) * (1 - smoothstep(0.4, 0.85, std::abs(u)));
                const double dry = smoothstep(0.3, 0.6, fbm(u * 2 + 1, v * 18 + 1, seed, 4) + 0.3 * (1 - std::abs(v) * 1.6));
                return 0.42 * body * dry;
            });
            break;
        case 4:  // thumb print: curved ridges in an oval
            field.fill([&](double u, double v) {
                const double body = 1 - smoothstep(0.45, 0.72, std::hypot(u * 1.15, v * 0.9));
                const double wobble = 0.08 * (fbm(u * 3 + 7, v * 3 + 7, seed, 3) - 0.5);
                const double ridges = 0.5 + 0.5 * std::cos((std::hypot(u * 1.15, (v + 0.25) * 0.9) + wobble) * 70);
                return 0.4 * body * (0.35 + 0.65 * ridges);
            });
            break;
        default:  // haze: a soft ring-edged puff
            field.fill([&](double u, double v) {
                const double r = std::hypot(u, v);
                const double puff = std::exp(-r * r / (2 * 0.38 * 0.38));
                const double rim = std::exp(-std::pow((r - 0.5) / 0.12, 2));
                return (0.25 * puff + 0.2 * rim) * (0.7 + 0.3 * fbm(u * 5 + 4, v * 5 + 4, seed, 3));
            });
            break;
    }
    field.blur(1.5);
    fadeToRim(field);
    return field;
}

// A blob whose edge wanders: the ink body of a splash.
void inkBlob(Field& field, double cu, double cv, double radius, double roughness, uint64_t seed) {
    field.apply([&](double u, double v, double a) {
        return std::max(a, raggedFootprint(u - cu, v - cv, radius, roughness, field.pixel() * 2, seed));
    });
}

// Droplets thrown out from the centre, smaller further out.
void droplets(Field& field, Random& random, int count, double minDistance, double maxDistance, double maxRadius) {
    for (int i = 0; i < count; ++i) {
        const double angle = random.range(0, 2 * kPi);
        const double d = random.range(minDistance, maxDistance);
        const double r = maxRadius * std::pow(random.uniform(), 1.6) * (1.2 - (d - minDistance) / (maxDistance - minDistance + 1e-9) * 0.6);
        field.disc(d * std::cos(angle), d * std::sin(angle), std::max(r, field.pixel()), field.pixel() * 1.5);
    }
}

// Splashes: ink and watercolour splatters.
Field splash(int size, uint64_t seed, int index) {
    Field field(size);
    Random random(seed);
    switch (index) {
        case 0:  // blob with thrown droplets
            inkBlob(field, 0, 0, 0.42, 0.25, seed);
            droplets(field, random, 28, 0.5, 0.85, 0.09);
            break;
        case 1:  // spray of small drops
            for (int i = 0; i < 260; ++i) {
                const double d = std::abs(random.normal()) * 0.33, angle = random.range(0, 2 * kPi);
                if (d > 0.86) continue;
                field.disc(d * std::cos(angle), d * std::sin(angle), random.range(0.008, 0.035) * (1.2 - d),
                           field.pixel() * 1.5);
            }
            break;
        case 2:  // burst: spikes from the centre ending in drops
            inkBlob(field, 0, 0, 0.3, 0.2, seed);
            for (int i = 0; i < 16; ++i) {
                const double angle = i * 2 * kPi / 16 + random.range(-0.15, 0.15);
                const double length = random.range(0.45, 0.8);
                const double c = std::cos(angle), s = std::sin(angle);
                field.taperedLine(0.2 * c, 0.2 * s, length * c, length * s, 0.07, 0.012, field.pixel() * 1.5);
                field.disc((length + 0.04) * c, (length + 0.04) * s, random.range(0.02, 0.05), field.pixel() * 1.5);
            }
            break;
        case 3:  // watercolour bloom: pale middle, pigment pooled at the edge, granulation
            field.fill([&](double u, double v) {
                const double r = std::hypot(u, v), angle = std::atan2(v, u);
                const double edge = 0.72 * (1 + 0.3 * (angularNoise(angle, 2, seed) - 0.5));
                const double inside = 1 - smoothstep(edge - 0.02, edge + 0.01, r);
                const double rim = smoothstep(edge - 0.16, edge - 0.01, r);
                const double granules = fbm(u * 14 + 3, v * 14 + 3, seed + 1, 3);
                return inside * (0.35 + 0.55 * rim) * (0.75 + 0.35 * granules);
            });
            break;
        case 4:  // a few heavy drops
            for (int i = 0; i < 6; ++i) {
                const double d = random.range(0, 0.5), angle = random.range(0, 2 * kPi);
                inkBlob(field, d * std::cos(angle), d * std::sin(angle), random.range(0.1, 0.24) * (1.1 - d), 0.15,
                        seed + uint64_t(i) + 10);
            }
            droplets(field, random, 14, 0.3, 0.85, 0.05);
            break;
        case 5:  // puddle: one sprawling irregular pool
            field.fill([&](double u, double v) {
                const double angle = std::atan2(v, u);
                const double edge = 0.62 * (1 + 0.55 * (angularNoise(angle, 3.5, seed, 5) - 0.5));
                return 1 - smoothstep(edge - 0.02, edge, std::hypot(u, v));
            });
            droplets(field, random, 10, 0.6, 0.85, 0.05);
            break;
        case 6:  // fine mist, thickest in the middle
            for (int i = 0; i < 1400; ++i) {
                const double d = std::abs(random.normal()) * 0.4, angle = random.range(0, 2 * kPi);
                if (d > 0.86) continue;
                field.disc(d * std::cos(angle), d * std::sin(angle), field.pixel() * random.range(0.4, 1.6),
                           field.pixel(), random.range(0.5, 1));
            }
            break;
        default:  // ink blot folded in two: mirror-symmetric
            field.fill([&](double u, double v) {
                const double envelope = std::exp(-(u * u / (2 * 0.3 * 0.3) + v * v / (2 * 0.42 * 0.42)));
                const double n = fbm(std::abs(u) * 4.5 + 11, v * 4.5 + 11, seed, 5);
                return smoothstep(0.6, 0.65, n * 0.55 + envelope * 0.75) * (1 - smoothstep(0.7, 0.8, std::hypot(u, v)));
            });
            break;
    }
    field.blur(1.2);
    fadeToRim(field);
    return field;
}

// Textures: materials and tools.
Field texture(int size, uint64_t seed, int index) {
    Field field(size);
    Random random(seed);
    switch (index) {
        case 0:  // charcoal: a flat stick dragged across rough paper
            field.fill([&](double u, double v) {
                const double foot = (1 - smoothstep(0.55, 0.75, std::abs(u))) * (1 - smoothstep(0.25, 0.42, std::abs(v)));
                const double streaks = fbm(u * 2.5 + 6, v * 30 + 6, seed, 4, 0.6);
                const double tooth = fbm(u * 22 + 1, v * 22 + 1, seed + 1, 2);
                return foot * smoothstep(0.38, 0.62, streaks * 0.7 + tooth * 0.45);
            });
            field.blur(0.8);
            break;
        case 1:  // bristles: parallel hairs of uneven length and load
            for (int i = 0; i < 46; ++i) {
                const double y = random.range(-0.55, 0.55);
                const double spread = std::sqrt(std::max(0.0, 0.36 - y * y)) * 1.4;
                const double start = -spread * random.range(0.7, 1.0), end = spread * random.range(0.7, 1.0);
                field.taperedLine(start, y, end, y + random.range(-0.03, 0.03), random.range(0.008, 0.022),
                                  random.range(0.004, 0.012), field.pixel() * 1.5, random.range(0.45, 1));
            }
            break;
        case 2:  // sponge: round pores in a ragged pad
            field.fill([&](double u, double v) {
                const double foot = raggedFootprint(u, v, 0.7, 0.15, 0.1, seed);
                const double pores = smoothstep(0.28, 0.42, cellDistance(u * 6 + 20, v * 6 + 20, seed + 1));
                const double small = smoothstep(0.2, 0.34, cellDistance(u * 13 + 3, v * 13 + 3, seed + 2));
                return foot * pores * small;
            });
            field.blur(1.0);
            break;
        case 3:  // cross-hatching in a soft round patch
            field.fill([&](double u, double v) {
                const double foot = 1 - smoothstep(0.55, 0.78, std::hypot(u, v));
                const double jitter = 0.02 * (fbm(u * 4, v * 4, seed, 2) - 0.5);
                auto hatch = [&](double t) {
                    const double d = std::abs(std::fmod(t + jitter + 10.0, 0.16) - 0.08);
                    return 1 - smoothstep(0.012, 0.024, d);
                };
                return foot * std::max(hatch((u + v) / std::sqrt(2.0)), 0.85 * hatch((u - v) / std::sqrt(2.0)));
            });
            break;
        case 4:  // foliage: a cluster of pointed leaves with a midrib
            for (int i = 0; i < 11; ++i) {
                const double d = i == 0 ? 0 : random.range(0.15, 0.45), at = random.range(0, 2 * kPi);
                const double cu = d * std::cos(at), cv = d * std::sin(at);
                const double turn = random.range(0, kPi), length = random.range(0.22, 0.34), width = length * 0.42;
                const double c = std::cos(turn), s = std::sin(turn);
                const double shade = random.range(0.6, 1);
                Field leaf(size);
                leaf.shape([&](double u, double v) {
                    const double x = (u - cu) * c + (v - cv) * s, y = -(u - cu) * s + (v - cv) * c;
                    if (std::abs(x) >= length) return false;
                    const double half = width * (1 - (x / length) * (x / length));  // pointed at both ends
                    return std::abs(y) < half && std::abs(y) > 0.012;
                });
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) field.at(x, y) = std::max(field.at(x, y), leaf.at(x, y) * shade);
            }
            field.blur(1.0);
            break;
        case 5:  // stipple: dots of varied size on a jittered grid
            for (int j = -7; j <= 7; ++j)
                for (int i = -7; i <= 7; ++i) {
                    const double cu = i * 0.11 + random.range(-0.035, 0.035), cv = j * 0.11 + random.range(-0.035, 0.035);
                    const double d = std::hypot(cu, cv);
                    if (d > 0.72 || random.uniform() < d * 0.6) continue;
                    field.disc(cu, cv, random.range(0.012, 0.038), field.pixel() * 1.5);
                }
            break;
        default:  // grass: curved tapered blades rising from a common base
            for (int i = 0; i < 24; ++i) {
                double u = random.range(-0.35, 0.35), v = 0.6;
                const double height = random.range(0.7, 1.25), lean = random.range(-0.5, 0.5);
                const double strength = random.range(0.55, 1);
                const int steps = 12;
                for (int k = 0; k < steps; ++k) {
                    const double t0 = double(k) / steps, t1 = double(k + 1) / steps;
                    const double nu = u + lean * height / steps * (0.3 + 1.4 * t1);
                    const double nv = v - height / steps;
                    field.taperedLine(u, v, nu, nv, 0.028 * (1 - t0) + 0.003, 0.028 * (1 - t1) + 0.003,
                                      field.pixel() * 1.5, strength);
                    u = nu, v = nv;
                }
            }
            break;
    }
    fadeToRim(field);
    return field;
}

// Graphite: a small round tip, grainy and never quite opaque.
Field pencil(int size, uint64_t seed) {
    Field field(size);
    field.fill([&](double u, double v) {
        const double foot = 1 - smoothstep(0.45, 0.72, std::hypot(u, v));
        const double grain = 0.5 * fbm(u * 6 + 2, v * 6 + 2, seed, 2) + 0.5 * grainNoise(u * 30 + 2, v * 30 + 2, seed + 3);
        const double fine = hash01(int64_t((u + 1) * size), int64_t((v + 1) * size), seed + 1);
        return 0.85 * foot * smoothstep(0.3, 0.6, grain * 0.75 + fine * 0.4);
    });
    field.soften();
    fadeToRim(field);
    return field;
}

// Wax crayon: dense colour that skips over the paper's tooth in streaks.
Field crayon(int size, uint64_t seed) {
    Field field(size);
    field.fill([&](double u, double v) {
        const double foot = raggedFootprint(u, v, 0.72, 0.08, 0.1, seed);
        const double tooth = fbm(u * 5 + 8, v * 20 + 8, seed + 1, 4, 0.6);
        const double holes = cellDistance(u * 9 + 4, v * 9 + 4, seed + 2);
        return 0.95 * foot * smoothstep(0.3, 0.45, tooth) * smoothstep(0.08, 0.2, holes);
    });
    field.blur(0.9);
    fadeToRim(field);
    return field;
}

// ---------------------------------------------------------------- 4. the table

constexpr int kGrainSize = 128;  // chalk, smudge, pencil, crayon
constexpr int kShapeSize = 256;  // pattern, splash, texture: motifs need the detail

const Chalk kChalks[7] = {
    {.radius = 0.74, .grain = 40, .coverage = 0.56},                                    // round, fine tooth
    {.radius = 0.7, .roughness = 0.2, .grain = 24, .streak = 1.2, .coverage = 0.5},     // coarse, turned at random
    {.radius = 0.72, .aspect = 1.8, .grain = 44, .streak = 3.5, .coverage = 0.6},      // flat side of the stick
    {.radius = 0.8, .roughness = 0.05, .grain = 36, .streak = 4, .coverage = 0.58},    // square-ended stick
    {.radius = 0.75, .roughness = 0.22, .grain = 48, .coverage = 0.47, .speckle = 0.4}, // dry, sparse
    {.radius = 0.7, .grain = 32, .streak = 2, .coverage = 0.75, .speckle = 0.15},      // soft, dense
    {.radius = 0.8, .roughness = 0.3, .grain = 20, .streak = 1.5, .coverage = 0.52},   // big crumbly lump
};

}  // namespace

std::vector<std::string> textureNames() {
    std::vector<std::string> names;
    const std::pair<const char*, int> families[] = {{"chalk", 7}, {"pattern", 8}, {"smudge", 6}, {"splash", 8}, {"texture", 7}};
    for (const auto& [family, count] : families)
        for (int i = 0; i < count; ++i) names.push_back(std::string(family) + "_" + std::to_string(i));
    names.emplace_back("pencil");
    names.emplace_back("crayon");
    return names;
}

QImage makeTexture(const std::string& name) {
    const auto names = textureNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return {};
    const uint64_t seed = seedFor(name);
    const auto underscore = name.find('_');
    const std::string family = name.substr(0, underscore);
    const int index = underscore == std::string::npos ? 0 : std::stoi(name.substr(underscore + 1));

    std::optional<Field> field;
    if (family == "chalk") {
        Chalk recipe = kChalks[index];
        field = chalk(kGrainSize, seed, recipe);
        if (index == 3)  // square-ended: cut the footprint to a rounded square
            field->apply([](double u, double v, double a) {
                return a * (1 - smoothstep(0.5, 0.6, std::max(std::abs(u), std::abs(v) * 1.15)));
            });
    } else if (family == "pattern") {
        field = patternMotif(kShapeSize, seed, index);
    } else if (family == "smudge") {
        field = smudge(kGrainSize, seed, index);
    } else if (family == "splash") {
        field = splash(kShapeSize, seed, index);
    } else if (family == "texture") {
        field = texture(kShapeSize, seed, index);
    } else if (family == "pencil") {
        field = pencil(kGrainSize, seed);
    } else {
        field = crayon(kGrainSize, seed);
    }

    const int size = field->size();
    QImage image(size, size, QImage::Format_RGBA8888);
    for (int y = 0; y < size; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = uchar(std::lround(std::clamp(field->at(x, y), 0.0, 1.0) * 255));
        }
    }
    return image;
}

QImage makeContactSheet(const std::vector<std::string>& names) {
    constexpr int kColumns = 8, kCell = 150, kStamp = 128, kLabel = 22, kMargin = 12;
    const int rows = int((names.size() + kColumns - 1) / kColumns);
    QImage sheet(kMargin * 2 + kColumns * kCell, kMargin * 2 + rows * (kCell + kLabel), QImage::Format_RGB32);
    sheet.fill(QColor(250, 247, 240));  // paper
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    painter.setFont(font);
    for (size_t i = 0; i < names.size(); ++i) {
        const int x = kMargin + int(i % kColumns) * kCell, y = kMargin + int(i / kColumns) * (kCell + kLabel);
        QImage stamp = makeTexture(names[i]);
        // Dark ink carried by the alpha.
        for (int sy = 0; sy < stamp.height(); ++sy) {
            uchar* row = stamp.scanLine(sy);
            for (int sx = 0; sx < stamp.width(); ++sx) row[sx * 4] = 30, row[sx * 4 + 1] = 34, row[sx * 4 + 2] = 48;
        }
        const QRect target(x + (kCell - kStamp) / 2, y + (kCell - kStamp) / 2, kStamp, kStamp);
        painter.setPen(QColor(225, 220, 210));
        painter.drawRect(target.adjusted(-1, -1, 0, 0));
        painter.drawImage(target, stamp);
        painter.setPen(QColor(60, 60, 60));
        painter.drawText(QRect(x, y + kCell - 4, kCell, kLabel), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(names[i]));
    }
    return sheet;
}

}  // namespace brushtextures
