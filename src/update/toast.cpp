/*
 * Builds and reads back the toast XML that announces an update. update_toast_text wraps an escaped
 * title and body in fixed markup. load_update_toast parses such a document with libxml2 and
 * returns the texts of the two text elements under toast, visual and binding, so text written by
 * the first comes back unescaped from the second.
 */
#include "vp/update/toast.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vp/encoding/encoding.hpp"

namespace vp::update {
namespace {

constexpr std::string_view kOpening =
    "<toast activationType=\"foreground\" launch=\"open-updates\" duration=\"long\"><visual>"
    "<binding template=\"ToastGeneric\"><text>";
constexpr std::string_view kMiddle = "</text><text>";
constexpr std::string_view kClosing = "</text></binding></visual></toast>";
static_assert(kOpening.size() == 120);

// Null-safe, and true only for element nodes, so text and comment nodes never match.
bool named(const xmlNode* node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

const xmlNode* first_child(const xmlNode* parent, const char* name) {
  // A null parent yields null, which lets lookups be chained without checks between them.
  for (const xmlNode* n = parent != nullptr ? parent->children : nullptr; n != nullptr; n = n->next) {
    if (named(n, name)) return n;
  }
  return nullptr;
}

std::string content_of(const xmlNode* node) {
  // xmlNodeGetContent allocates the concatenated text, which must go back through xmlFree; a null
  // result becomes an empty string.
  std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
  return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

}  // namespace

std::string update_toast_text(std::string_view title, std::string_view body) {
  std::string out(kOpening);
  out += encoding::xml_escape(title);
  out += kMiddle;
  out += encoding::xml_escape(body);
  out += kClosing;
  return out;
}

std::expected<ToastTexts, std::string> load_update_toast(std::string_view xml) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // xmlReadMemory takes its length as an int, so larger input is refused before the cast.
  if (xml.size() > static_cast<std::size_t>(INT32_MAX))
    return std::unexpected(std::string("the notification is too large"));
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  if (!doc) return std::unexpected(std::string("the notification is not a well-formed XML document"));
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  const xmlNode* binding = named(root, "toast") ? first_child(first_child(root, "visual"), "binding") : nullptr;
  std::vector<const xmlNode*> texts;
  for (const xmlNode* n = binding != nullptr ? binding->children : nullptr; n != nullptr; n = n->next) {
    if (named(n, "text")) texts.push_back(n);
  }
  // Exactly two direct text children of binding are required; a third one or a missing one rejects
  // the document.
  if (texts.size() != 2) return std::unexpected(std::string("the notification does not hold a title and a body"));
  return ToastTexts{content_of(texts[0]), content_of(texts[1])};
}

}  // namespace vp::update
