/*
 * Reads a sound bank from JSON and checks it as it goes, so the caller gets a whole bank or none.
 * ParseSoundBank reads the buses first, since each event stores the index of its bus, and within
 * an event the parameters come before the layers, whose drives store parameter indices. The read
 * functions return false at the first fault, which the shared Reader keeps as text for the caller.
 * The Find functions are linear searches that return an index or -1; the readers use them to
 * resolve names and to spot duplicates.
 */
#include "platform/audio/sound_bank.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace audio {
namespace {

using nlohmann::json;

// A fault found while reading; the first one wins and names where it is.
struct Reader {
    std::string error;

    bool Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }

    // A missing key succeeds and leaves the output untouched, so callers put the default there
    // first. A key that is present with the wrong type is a fault, null included.
    bool Number(const json& object, const char* key, float& out, const std::string& where) {
        auto it = object.find(key);
        if (it == object.end()) return true;  // keeps the default
        if (!it->is_number()) return Fail(where + ": \"" + key + "\" is not a number");
        const double value = it->get<double>();
        if (!std::isfinite(value)) return Fail(where + ": \"" + key + "\" is not finite");
        out = float(value);
        return true;
    }

    bool NonNegative(const json& object, const char* key, float& out, const std::string& where) {
        if (!Number(object, key, out, where)) return false;
        if (out < 0.0f) return Fail(where + ": \"" + key + "\" is negative");
        return true;
    }

    bool Bool(const json& object, const char* key, bool& out, const std::string& where) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_boolean()) return Fail(where + ": \"" + key + "\" is not true or false");
        out = it->get<bool>();
        return true;
    }

    // Unlike the number and bool readers, this one requires the key. An empty string is accepted,
    // so callers that need text must test for it themselves.
    bool Text(const json& object, const char* key, std::string& out, const std::string& where) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return Fail(where + ": \"" + key + "\" is missing");
        out = it->get<std::string>();
        return true;
    }
};

bool ValidPath(const std::string& path, std::string_view prefix) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    if (path.back() == '/') return false;
    // No empty segments: "bus:/SFX//Car" is a typo, not a bus.
    return path.find("//", prefix.size() - 1) == std::string::npos;
}

// "bus:/SFX/Car" gives "bus:/SFX". A bus directly under the master needs its own case, because
// cutting at the slash would drop the one the master path ends with. The path must contain a
// slash, which ValidPath has already ensured.
std::string ParentPath(const std::string& busPath) {
    const size_t slash = busPath.rfind('/');
    if (slash + 1 == kMasterBusPath.size()) return std::string(kMasterBusPath);
    return busPath.substr(0, slash);
}

// The master bus is always present at index 0 with no parent; an entry for it in the file only
// changes its volume.
bool ReadBuses(Reader& r, const json& root, SoundBank& bank) {
    bank.buses.push_back({std::string(kMasterBusPath), -1, 1.0f});
    auto it = root.find("buses");
    if (it == root.end()) return true;
    if (!it->is_array()) return r.Fail("\"buses\" is not a list");
    for (const json& entry : *it) {
        if (!entry.is_object()) return r.Fail("a bus is not an object");
        BusDefinition bus;
        if (!r.Text(entry, "path", bus.path, "a bus")) return false;
        const std::string where = "bus \"" + bus.path + "\"";
        if (!r.NonNegative(entry, "volume", bus.volume, where)) return false;
        // Handled before ValidPath, which would reject the bare master path.
        if (bus.path == kMasterBusPath) {
            bank.buses[0].volume = bus.volume;
            continue;
        }
        if (!ValidPath(bus.path, kMasterBusPath)) return r.Fail(where + ": not a bus path");
        if (bank.FindBus(bus.path) >= 0) return r.Fail(where + ": listed twice");
        bank.buses.push_back(std::move(bus));
    }
    // Parents are resolved in a second pass so that a bus may be listed before the one enclosing
    // it. A parent's index can therefore be higher than its child's.
    for (size_t i = 1; i < bank.buses.size(); ++i) {
        BusDefinition& bus = bank.buses[i];
        bus.parent = bank.FindBus(ParentPath(bus.path));
        if (bus.parent < 0) return r.Fail("bus \"" + bus.path + "\": its enclosing bus is not listed");
    }
    return true;
}

bool ReadParameter(Reader& r, const json& entry, EventDefinition& event) {
    const std::string where = "event \"" + event.path + "\"";
    if (!entry.is_object()) return r.Fail(where + ": a parameter is not an object");
    ParameterDefinition p;
    if (!r.Text(entry, "name", p.name, where)) return false;
    const std::string pwhere = where + " parameter \"" + p.name + "\"";
    if (p.name.empty()) return r.Fail(where + ": a parameter has no name");
    if (event.FindParameter(p.name) >= 0) return r.Fail(pwhere + ": listed twice");
    if (!r.Number(entry, "min", p.minimum, pwhere) || !r.Number(entry, "max", p.maximum, pwhere)) return false;
    // Strictly below, so the range the mixer normalises over has a width above zero.
    if (!(p.minimum < p.maximum)) return r.Fail(pwhere + ": \"min\" is not below \"max\"");
    // The minimum, once checked, is the default for a file that gives none: a range of 10..20
    // starts at 10.
    p.defaultValue = p.minimum;
    if (!r.Number(entry, "default", p.defaultValue, pwhere)) return false;
    if (p.defaultValue < p.minimum || p.defaultValue > p.maximum)
        return r.Fail(pwhere + ": \"default\" is out of range");
    if (!r.NonNegative(entry, "seekSpeed", p.seekSpeed, pwhere)) return false;
    event.parameters.push_back(std::move(p));
    return true;
}

// Fills in how a parameter scales a layer's pitch or volume. A missing key leaves the drive
// unchanged; a present one must name a parameter that the event already has, and the name is
// stored as its index into the event's list.
bool ReadDrive(Reader& r, const json& layer, const char* key, const EventDefinition& event, ParameterDrive& drive) {
    auto it = layer.find(key);
    if (it == layer.end()) return true;
    const std::string where = "event \"" + event.path + "\" layer " + key;
    if (!it->is_object()) return r.Fail(where + ": not an object");
    std::string name;
    if (!r.Text(*it, "parameter", name, where)) return false;
    drive.parameter = event.FindParameter(name);
    if (drive.parameter < 0) return r.Fail(where + ": no parameter \"" + name + "\" on the event");
    if (!r.NonNegative(*it, "from", drive.from, where) || !r.NonNegative(*it, "to", drive.to, where)) return false;
    // A pitch factor of 0 would ask the mixer for a tone of 0 Hz.
    if (std::string_view(key) == "pitch" && !(drive.from > 0.0f && drive.to > 0.0f))
        return r.Fail(where + ": a pitch factor is not positive");
    return true;
}

bool ReadLayer(Reader& r, const json& entry, EventDefinition& event) {
    const std::string where = "event \"" + event.path + "\" layer";
    if (!entry.is_object()) return r.Fail(where + ": not an object");
    SynthLayer layer;
    std::string kind;
    if (!r.Text(entry, "kind", kind, where)) return false;
    if (kind == "tone")
        layer.kind = SynthKind::Tone;
    else if (kind == "noise")
        layer.kind = SynthKind::Noise;
    else if (kind == "sweep")
        layer.kind = SynthKind::Sweep;
    else
        return r.Fail(where + ": unknown kind \"" + kind + "\"");
    // Checked first because Text treats a missing key as a fault, while a layer without "wave"
    // keeps its default.
    if (entry.contains("wave")) {
        std::string wave;
        if (!r.Text(entry, "wave", wave, where)) return false;
        if (wave == "sine")
            layer.wave = Waveform::Sine;
        else if (wave == "square")
            layer.wave = Waveform::Square;
        else if (wave == "saw")
            layer.wave = Waveform::Saw;
        else if (wave == "triangle")
            layer.wave = Waveform::Triangle;
        else
            return r.Fail(where + ": unknown wave \"" + wave + "\"");
    }
    if (!r.Number(entry, "frequency", layer.frequency, where)) return false;
    // Without "toFrequency" a sweep stays at its start frequency.
    layer.toFrequency = layer.frequency;
    if (!r.Number(entry, "toFrequency", layer.toFrequency, where)) return false;
    // Audible range, and never a zero or negative pitch for the mixer to divide by.
    if (layer.frequency < 20.0f || layer.frequency > 20000.0f || layer.toFrequency < 20.0f ||
        layer.toFrequency > 20000.0f)
        return r.Fail(where + ": frequency outside 20..20000 Hz");
    if (auto notes = entry.find("notes"); notes != entry.end()) {
        if (!notes->is_array()) return r.Fail(where + ": \"notes\" is not a list");
        for (const json& n : *notes) {
            // The type test must come first, since get<double> on a string throws. The limit of 48
            // semitones is four octaves, a factor of 16 up or down.
            if (!n.is_number() || std::abs(n.get<double>()) > 48.0)
                return r.Fail(where + ": a note is not a semitone step");
            layer.notes.push_back(n.get<float>());
        }
    }
    if (!r.Number(entry, "noteSeconds", layer.noteSeconds, where)) return false;
    // Applies to layers without notes too; a zero here would leave the mixer with no step length
    // to divide by.
    if (!(layer.noteSeconds > 0.0f)) return r.Fail(where + ": \"noteSeconds\" is not positive");
    if (!r.NonNegative(entry, "gain", layer.gain, where)) return false;
    if (layer.gain > 1.0f) return r.Fail(where + ": \"gain\" above 1");
    if (auto env = entry.find("envelope"); env != entry.end()) {
        if (!env->is_object()) return r.Fail(where + ": \"envelope\" is not an object");
        Envelope& e = layer.envelope;
        if (!r.NonNegative(*env, "attack", e.attack, where) || !r.NonNegative(*env, "decay", e.decay, where) ||
            !r.NonNegative(*env, "sustain", e.sustain, where) || !r.NonNegative(*env, "release", e.release, where))
            return false;
        // Together with the sign checks this keeps the envelope level within 0..1.
        if (e.sustain > 1.0f) return r.Fail(where + ": \"sustain\" above 1");
    }
    if (!ReadDrive(r, entry, "pitch", event, layer.pitch) || !ReadDrive(r, entry, "volume", event, layer.volume))
        return false;
    event.layers.push_back(std::move(layer));
    return true;
}

bool ReadEvent(Reader& r, const json& entry, SoundBank& bank) {
    if (!entry.is_object()) return r.Fail("an event is not an object");
    EventDefinition event;
    if (!r.Text(entry, "path", event.path, "an event")) return false;
    const std::string where = "event \"" + event.path + "\"";
    if (!ValidPath(event.path, "event:/")) return r.Fail(where + ": not an event path");
    if (bank.FindEvent(event.path) >= 0) return r.Fail(where + ": listed twice");
    std::string busPath(kMasterBusPath);
    if (entry.contains("bus") && !r.Text(entry, "bus", busPath, where)) return false;
    event.bus = bank.FindBus(busPath);
    if (event.bus < 0) return r.Fail(where + ": no bus \"" + busPath + "\"");
    if (!r.Bool(entry, "loop", event.loop, where) || !r.NonNegative(entry, "duration", event.duration, where) ||
        !r.NonNegative(entry, "fadeOut", event.fadeOut, where) ||
        !r.NonNegative(entry, "volume", event.volume, where) || !r.Bool(entry, "positional", event.positional, where) ||
        !r.NonNegative(entry, "minDistance", event.minDistance, where) ||
        !r.NonNegative(entry, "maxDistance", event.maxDistance, where))
        return false;
    // A sound that neither loops nor lasts would end before it was heard, and a one-shot of it
    // could never be told apart from a lost one.
    if (!event.loop && !(event.duration > 0.0f)) return r.Fail(where + ": needs \"loop\" or a positive \"duration\"");
    if (event.positional && !(event.maxDistance > event.minDistance))
        return r.Fail(where + ": \"maxDistance\" is not beyond \"minDistance\"");
    // Read before the layers whatever their order in the file, because ReadDrive looks names up in
    // the finished parameter list.
    if (auto params = entry.find("parameters"); params != entry.end()) {
        if (!params->is_array()) return r.Fail(where + ": \"parameters\" is not a list");
        for (const json& p : *params) {
            if (!ReadParameter(r, p, event)) return false;
        }
    }
    auto layers = entry.find("layers");
    if (layers == entry.end() || !layers->is_array() || layers->empty())
        return r.Fail(where + ": \"layers\" is missing or empty");
    for (const json& l : *layers) {
        if (!ReadLayer(r, l, event)) return false;
    }
    // Added last, so the duplicate check above compares only with earlier events and a failed
    // event never enters the bank.
    bank.events.push_back(std::move(event));
    return true;
}

}  // namespace

// The index also selects the value in a voice's parameter list, which the mixer builds in the same
// order.
int EventDefinition::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) return int(i);
    }
    return -1;
}

// The match is exact, with no normalising of case or slashes; index 0 is the master in a parsed
// bank, so test for a negative result, not for zero.
int SoundBank::FindBus(std::string_view path) const {
    for (size_t i = 0; i < buses.size(); ++i) {
        if (buses[i].path == path) return int(i);
    }
    return -1;
}

int SoundBank::FindEvent(std::string_view path) const {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].path == path) return int(i);
    }
    return -1;
}

// Returns the bank or nothing. On failure the first fault goes to error, if the caller passed one;
// on success error is left as it was.
std::optional<SoundBank> ParseSoundBank(std::string_view jsonText, std::string* error) {
    Reader r;
    // With exceptions turned off, malformed text comes back as a discarded value, which is tested
    // below before anything else.
    const json root = json::parse(jsonText, nullptr, false);
    SoundBank bank;
    bool ok = false;
    if (root.is_discarded())
        r.Fail("not valid JSON");
    else if (!root.is_object())
        r.Fail("not a JSON object");
    else if (!root.contains("version") || root["version"] != 1)
        r.Fail("\"version\" is not 1");
    else if (ReadBuses(r, root, bank)) {
        auto events = root.find("events");
        if (events == root.end() || !events->is_array()) {
            r.Fail("\"events\" is missing or not a list");
        } else {
            // Set before the loop, so an empty event list is accepted.
            ok = true;
            for (const json& e : *events) {
                if (!ReadEvent(r, e, bank)) {
                    ok = false;
                    break;
                }
            }
        }
    }
    if (!ok) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return bank;
}

}  // namespace audio
