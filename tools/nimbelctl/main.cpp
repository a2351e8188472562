// nimbelctl: Nimbel's settings from the command line, through the scripting interface on the session
// bus. Exit status 0 on success, 1 when Nimbel is not running or the device is gone, 2 for bad
// arguments (ours or those Nimbel refused); the reason is one line on stderr.

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <optional>

#include "dbus/api_types.h"
#include "tools/nimbelctl/client.h"

namespace nimbel::ctl {
namespace {

// Printed by Run whenever "--help" or "-h" appears anywhere among the words, before any parsing,
// and the exit status is then 0; so even a profile NAME spelled "-h" shows this text.
constexpr const char* kUsage =
    "usage: nimbelctl [--json] list\n"
    "       nimbelctl [--json] info DEVICE\n"
    "       nimbelctl [--json] get DEVICE dpi-stages\n"
    "       nimbelctl set DEVICE dpi-stage N DPI | active-stage N | polling-rate HZ\n"
    "       nimbelctl [--json] profile DEVICE list\n"
    "       nimbelctl profile DEVICE select NAME\n"
    "       nimbelctl [--json] watch\n"
    "DEVICE is an id from `nimbelctl list`; stages count from 1.\n";

// What Parse hands to the commands: json is set by "--json" wherever it stands, and words keeps
// every other word in order, with words[0] the command name and words[1] the DEVICE for the device
// commands.
struct Arguments {
  bool json = false;
  QStringList words;
};

using Outcome = std::optional<Failure>;

// Every usage mistake gets the bad-arguments status and the same hint; "no command" becomes "no
// command (see nimbelctl --help)" and Report turns it into exit status 2.
Failure BadArguments(const QString& why) {
  return {Exit::kBadArguments, why + QStringLiteral(" (see nimbelctl --help)")};
}

// An array prints as an array and anything else goes through toObject, so only arrays and objects
// are meant to arrive here; trimmed drops the newline that indented toJson ends with.
void PrintJson(const QJsonValue& value) {
  const QJsonDocument document =
      value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  PrintLine(QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed());
}

// A number the command line gives: digits only, and at least `minimum`.
std::optional<uint> Number(const QString& text, uint minimum) {
  // toUInt alone would take "+3", so a leading '+' is refused separately; "0" with minimum 1 is
  // refused, and "3" gives 3.
  bool ok = false;
  const uint value = text.toUInt(&ok);
  if (!ok || value < minimum || text.startsWith(QLatin1Char('+'))) return std::nullopt;
  return value;
}

QString BatteryText(const QVariantMap& properties) {
  // A negative level is printed as "-", and 87 is printed as "87%".
  const int battery = properties.value(QStringLiteral("BatteryPercentage")).toInt();
  return battery < 0 ? QStringLiteral("-") : QStringLiteral("%1%").arg(battery);
}

// Empty when the words have the right shape; otherwise a bad-arguments failure carrying `why`.
Outcome Usage(bool fits, const char* why) {
  if (fits) return std::nullopt;
  return BadArguments(QString::fromLatin1(why));
}

Outcome CheckList(const QStringList& words) {
  // The command name is words[0], so a size of 1 means "list" stands alone.
  return Usage(words.size() == 1, "list takes no arguments");
}

// Link and battery as a person reads them: a receiver mouse whose link is off does not answer, so its
// last battery level is no longer news.
QString LinkText(const QVariantMap& properties) {
  const QString link = properties.value(QStringLiteral("Link")).toString();
  if (!properties.value(QStringLiteral("Linked")).toBool()) return link + QStringLiteral("  unlinked");
  return link + QStringLiteral("  ") + BatteryText(properties);
}

// The first device whose properties cannot be read ends the command with that failure; in text
// mode the lines already printed stay, while in JSON mode nothing is printed.
Outcome List(Client& client, const Arguments& arguments) {
  Outcome failure;
  // On failure the client returns nullopt and leaves the reason in `failure`, which is passed on
  // as it stands.
  const std::optional<QStringList> paths = client.DevicePaths(failure);
  if (!paths) return failure;
  QJsonArray json;
  for (const QString& path : *paths) {
    const std::optional<QVariantMap> properties = client.Properties(path, failure);
    if (!properties) return failure;
    if (arguments.json) {
      json.append(QJsonObject::fromVariantMap(*properties));
      continue;
    }
    PrintLine(QStringLiteral("%1  %2  %3")
                  .arg(IdOfPath(path), properties->value(QStringLiteral("Name")).toString(),
                       LinkText(*properties)));
  }
  // Printed once, after every device, so the output is a single array, and an empty one when there
  // are no devices.
  if (arguments.json) PrintJson(json);
  return std::nullopt;
}

// The properties of the device the command names (word 1).
std::optional<QVariantMap> DeviceProperties(Client& client, const Arguments& arguments, Outcome& failure) {
  // words.at(1) exists because each command that reaches this function has already passed a check
  // that needs at least two words.
  const std::optional<QString> path = client.FindDevice(arguments.words.at(1), failure);
  if (!path) return std::nullopt;
  return client.Properties(*path, failure);
}

Outcome CheckInfo(const QStringList& words) {
  return Usage(words.size() == 2, "info takes one DEVICE");
}

Outcome Info(Client& client, const Arguments& arguments) {
  Outcome failure;
  const std::optional<QVariantMap> properties = DeviceProperties(client, arguments, failure);
  if (!properties) return failure;
  if (arguments.json) {
    PrintJson(QJsonObject::fromVariantMap(*properties));
    return std::nullopt;
  }
  // QVariantMap is ordered by key, so the properties come out sorted by name, one "key: value"
  // line each.
  for (auto property = properties->cbegin(); property != properties->cend(); ++property)
    PrintLine(QStringLiteral("%1: %2").arg(property.key(), ValueText(property.value())));
  return std::nullopt;
}

Outcome CheckGet(const QStringList& words) {
  return Usage(words.size() == 3 && words.at(2) == QLatin1String("dpi-stages"),
               "get takes DEVICE dpi-stages");
}

Outcome GetStages(Client& client, const Arguments& arguments) {
  Outcome failure;
  const std::optional<QVariantMap> properties = DeviceProperties(client, arguments, failure);
  if (!properties) return failure;
  const QVariantList stages = properties->value(QStringLiteral("DpiStages")).toList();
  const uint active = properties->value(QStringLiteral("ActiveStage")).toUInt();
  if (arguments.json) {
    // The cast picks QJsonValue's int constructor for the unsigned stage.
    PrintJson(QJsonObject{{QStringLiteral("stages"), QJsonArray::fromVariantList(stages)},
                          {QStringLiteral("active"), static_cast<int>(active)}});
    return std::nullopt;
  }
  for (int i = 0; i < stages.size(); ++i) {
    // Stages are numbered from 1 on screen, and a line is marked when its number equals
    // ActiveStage.
    const QString mark = static_cast<uint>(i + 1) == active ? QStringLiteral("  active") : QString();
    PrintLine(QStringLiteral("%1  %2%3").arg(i + 1).arg(ValueText(stages.at(i)), mark));
  }
  return std::nullopt;
}

// A change: the method and its arguments, from the words after DEVICE.
struct Change {
  QString method;
  QVariantList arguments;
};

// words.value(2) gives an empty string on a short list instead of failing, so "set DEVICE" and any
// wrong word count fall through to the general refusal at the end.
std::optional<Change> ParseSet(const QStringList& words, Failure& refusal) {
  const QString what = words.value(2);
  if (what == QLatin1String("dpi-stage") && words.size() == 5) {
    const auto stage = Number(words.at(3), 1);
    const auto dpi = Number(words.at(4), 1);
    // "set m dpi-stage 2 800" becomes SetStageDpi with {1, 800}; the minimum of 1 in Number keeps
    // the unsigned subtraction from wrapping.
    if (stage && dpi) return Change{QStringLiteral("SetStageDpi"), {*stage - 1, *dpi}};
    refusal = BadArguments(QStringLiteral("dpi-stage takes a stage number from 1 and a DPI"));
    return std::nullopt;
  }
  if (what == QLatin1String("active-stage") && words.size() == 4) {
    if (const auto stage = Number(words.at(3), 1))
      return Change{QStringLiteral("SetActiveStage"), {*stage - 1}};
    refusal = BadArguments(QStringLiteral("active-stage takes a stage number from 1"));
    return std::nullopt;
  }
  if (what == QLatin1String("polling-rate") && words.size() == 4) {
    if (const auto hz = Number(words.at(3), 1)) return Change{QStringLiteral("SetPollingRate"), {*hz}};
    refusal = BadArguments(QStringLiteral("polling-rate takes a rate in Hz"));
    return std::nullopt;
  }
  refusal =
      BadArguments(QStringLiteral("set takes DEVICE dpi-stage N DPI, active-stage N or polling-rate HZ"));
  return std::nullopt;
}

// Nimbel keeps a change for a mouse that does not answer and sends it when the link returns: a success,
// but one the user should know is not on the mouse yet.
void NoteUnlinked(Client& client, const QString& path) {
  Outcome failure;
  const std::optional<QVariantMap> properties = client.Properties(path, failure);
  // A failed re-read is ignored because the change itself has already succeeded; the note goes to
  // stderr only, and the exit status stays 0.
  if (!properties || properties->value(QStringLiteral("Linked")).toBool()) return;
  std::fprintf(stderr,
               "nimbelctl: %s is not linked; the change is kept and reaches it when its link returns\n",
               qPrintable(IdOfPath(path)));
}

Outcome Apply(Client& client, const QString& device, const Change& change) {
  Outcome failure;
  const std::optional<QString> path = client.FindDevice(device, failure);
  // The name is resolved to a bus path first, and either failure returns at once without the
  // linked check.
  if (!path || !client.CallDevice(*path, change.method, change.arguments, failure)) return failure;
  NoteUnlinked(client, *path);
  return std::nullopt;
}

Outcome CheckSet(const QStringList& words) {
  Failure refusal{};
  // The words are parsed in full here, so a bad number exits with 2 before the bus is reached; Set
  // parses the same words again for the real change.
  if (ParseSet(words, refusal)) return std::nullopt;
  return refusal;
}

Outcome Set(Client& client, const Arguments& arguments) {
  Failure refusal{};
  const std::optional<Change> change = ParseSet(arguments.words, refusal);
  if (!change) return refusal;
  return Apply(client, arguments.words.at(1), *change);
}

bool IsProfileSelect(const QStringList& words) {
  // NAME has to be a single word, so a profile name containing spaces must be quoted in the shell.
  return words.size() == 4 && words.at(2) == QLatin1String("select");
}

Outcome CheckProfile(const QStringList& words) {
  return Usage(IsProfileSelect(words) || (words.size() == 3 && words.at(2) == QLatin1String("list")),
               "profile takes DEVICE list or DEVICE select NAME");
}

Outcome Profile(Client& client, const Arguments& arguments) {
  // Selecting goes through Apply like set, so an unlinked mouse gets the same note.
  if (IsProfileSelect(arguments.words))
    return Apply(client, arguments.words.at(1), {QStringLiteral("SelectProfile"), {arguments.words.at(3)}});
  Outcome failure;
  const std::optional<QVariantMap> properties = DeviceProperties(client, arguments, failure);
  if (!properties) return failure;
  const QStringList profiles = properties->value(QStringLiteral("Profiles")).toStringList();
  const QString selected = properties->value(QStringLiteral("SelectedProfile")).toString();
  if (arguments.json) {
    PrintJson(QJsonObject{{QStringLiteral("profiles"), QJsonArray::fromStringList(profiles)},
                          {QStringLiteral("selected"), selected}});
    return std::nullopt;
  }
  for (const QString& profile : profiles)
    PrintLine((profile == selected ? QStringLiteral("* ") : QStringLiteral("  ")) + profile);
  return std::nullopt;
}

Outcome CheckWatch(const QStringList& words) {
  return Usage(words.size() == 1, "watch takes no arguments");
}

Outcome Watch(Client& client, const Arguments& arguments) {
  Watcher watcher(client, arguments.json);
  // Subscribed before the first state is printed, and Nimbel asked again after it: an exit in between
  // is seen one way or the other.
  QDBusServiceWatcher exits(QLatin1String(api::kServiceName), client.Bus(),
                            QDBusServiceWatcher::WatchForUnregistration);
  // Exiting the loop with 1 makes exec return nonzero, and that is reported below as Nimbel having
  // exited.
  QObject::connect(&exits, &QDBusServiceWatcher::serviceUnregistered, [] { QCoreApplication::exit(1); });
  if (!watcher.Start()) return Failure{Exit::kUnavailable, QStringLiteral("cannot watch the session bus")};
  Outcome failure;
  if (!client.Reach(failure)) return failure;
  if (QCoreApplication::exec() != 0) return Failure{Exit::kUnavailable, QStringLiteral("Nimbel has exited")};
  return std::nullopt;
}

// One entry per command; name is compared with words[0].
struct Command {
  const char* name;
  // The words' shape, checked before the bus is reached: a mistaken call is the caller's whether Nimbel
  // runs or not.
  Outcome (*check)(const QStringList& words);
  Outcome (*run)(Client& client, const Arguments& arguments);
};

// The names are distinct, so the lookup in Run finds at most one entry and the order here does not
// matter.
constexpr Command kCommands[] = {
    {"list", &CheckList, &List}, {"info", &CheckInfo, &Info},          {"get", &CheckGet, &GetStages},
    {"set", &CheckSet, &Set},    {"profile", &CheckProfile, &Profile}, {"watch", &CheckWatch, &Watch},
};

// The message goes to stderr on one line, and the failure's status becomes the process exit
// status.
int Report(const Failure& failure) {
  std::fprintf(stderr, "nimbelctl: %s\n", qPrintable(failure.message));
  return static_cast<int>(failure.status);
}

// "--json" is taken anywhere, so "list --json" equals "--json list"; any other word starting with
// "--" is refused only before the command name, so "profile m select --x" selects a profile named
// "--x".
std::optional<Arguments> Parse(const QStringList& words, Failure& refusal) {
  Arguments arguments;
  for (const QString& word : words) {
    if (word == QLatin1String("--json")) {
      arguments.json = true;
    } else if (word.startsWith(QLatin1String("--")) && arguments.words.isEmpty()) {
      refusal = BadArguments(QStringLiteral("unknown option %1").arg(word));
      return std::nullopt;
    } else {
      arguments.words << word;
    }
  }
  if (arguments.words.isEmpty()) {
    refusal = BadArguments(QStringLiteral("no command"));
    return std::nullopt;
  }
  return arguments;
}

// Help, parsing, command lookup and the shape check all run before the bus is touched, so argument
// mistakes give status 2 even when Nimbel is not running.
int Run(const QStringList& words) {
  if (words.contains(QLatin1String("--help")) || words.contains(QLatin1String("-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Failure refusal{};
  const std::optional<Arguments> arguments = Parse(words, refusal);
  if (!arguments) return Report(refusal);
  const QString name = arguments->words.first();
  const Command* command = nullptr;
  for (const Command& candidate : kCommands) {
    if (name == QLatin1String(candidate.name)) command = &candidate;
  }
  if (command == nullptr) return Report(BadArguments(QStringLiteral("unknown command %1").arg(name)));
  if (const Outcome mistake = command->check(arguments->words)) return Report(*mistake);

  // The API types are registered before the client exists and before any bus call.
  RegisterApiTypes();
  Client client(QDBusConnection::sessionBus());
  Outcome failure;
  if (!client.Reach(failure)) return Report(*failure);
  // A command returns a Failure only on error; an empty Outcome means success and exit status 0.
  if (const Outcome outcome = command->run(client, *arguments)) return Report(*outcome);
  return 0;
}

}  // namespace
}  // namespace nimbel::ctl

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // mid(1) drops the program name, and the application object lives for the whole of Run, which
  // Watch needs for its event loop.
  return nimbel::ctl::Run(QCoreApplication::arguments().mid(1));
}
