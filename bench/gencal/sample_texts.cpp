/*
 * Holds the phrases as constant UTF-8 arrays and lends them out as spans, without copying. The
 * texts are raw: some contain commas, semicolons, a backslash or line feeds, which exercise the
 * escaping, so they must be written as escaped TEXT values. Their order and number affect the
 * generated bytes, because a pick is a draw modulo the list's size.
 */
#include "bench/gencal/sample_texts.h"

#include <array>

namespace kavo::bench {

namespace {

// clang-format off
constexpr std::array<std::string_view, 24> kEventTitles = {
    "Team meeting", "Standup", "Dentist", "Lunch with Anna", "Réunion d'équipe",
    "Besprechung Büro", "Zahnarzt – Kontrolle", "Yoga", "Parents' evening",
    "Budget review; Q3", "Flight to München", "Café with Zoë", "会議", "週次定例",
    "Piano lesson", "Football training", "Quarterly planning, all hands",
    "Doctor appointment", "Cumpleaños de Íñigo", "Elternabend", "Code review",
    "Birthday party", "Встреча с клиентом", "Übergabe Projekt Ærø"};
// clang-format on

// clang-format off
constexpr std::array<std::string_view, 16> kTaskTitles = {
    "Pay the electricity bill", "Renew passport", "Steuererklärung abgeben",
    "Buy présents", "Call the plumber", "Send report to Jürgen", "Book holiday",
    "資料を準備する", "Water the plants", "Return library books",
    "Prepare slides, draft 2", "Order new glasses", "Rückruf Versicherung",
    "Clean the garage", "Write thank-you cards", "Update CV"};
// clang-format on

// clang-format off
constexpr std::array<std::string_view, 12> kPlaces = {
    "Conference room 3", "Salle Étoile", "Büro 2.14", "東京本社 5F", "Home",
    "Online", "Café Müller, Hauptstraße 5", "Room 101; building B",
    "Dr. Núñez practice", "Gym", "Town hall", "Kraków office"};
// clang-format on

constexpr std::array<std::string_view, 14> kSentences = {
    "Please bring the printed agenda and last week's minutes.",
    "Bitte die Unterlagen vorab lesen; Rückfragen an das Büro.",
    "Nous parlerons du budget, des délais et de la répartition des tâches.",
    "Dial-in: +1 555 0100, code 4711#.",
    "議題：進捗確認、課題の共有、次回の予定。",
    "Parking is available behind the building, entrance on the left.",
    "Don't forget the slides\\notes folder on the share.",
    "Agenda:\n1. Welcome\n2. Status\n3. Any other business",
    "Llevar el pasaporte y la tarjeta sanitaria europea.",
    "The room has a projector, but bring your own HDMI adapter.",
    "Zoë will send the minutes afterwards — reply to all with corrections.",
    "Обсуждение договора и сроков поставки.",
    "Kaffee und Kuchen gibt es ab 15:00 Uhr.",
    "If you cannot attend, let the organiser know by Friday."};

}  // namespace

// With 24 titles a draw of 30 picks index 6; a 25th title would turn the same draw into index 5,
// so even an addition at the end changes calendars for existing seeds.
std::span<const std::string_view> EventTitles() { return kEventTitles; }
std::span<const std::string_view> TaskTitles() { return kTaskTitles; }
// An event may draw from this list twice, once for its title and once for LOCATION, and the two
// can differ.
std::span<const std::string_view> Places() { return kPlaces; }
// One entry spans several lines, so a single pick can already give a multi-line description.
std::span<const std::string_view> DescriptionSentences() { return kSentences; }

}  // namespace kavo::bench
