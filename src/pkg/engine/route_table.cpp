/*
 * Stores each method's routes and finds the route for a path. Match tries the exact static map
 * first, then the catch-alls in longest-prefix order. RouteTable creates a method's table on the
 * first For call, while Find only looks it up.
 */
#include "pkg/engine/route_table.hpp"

#include <algorithm>

namespace engine {

void MethodRoutes::Add(Route route) {
  const auto star = route.path.rfind("/*");
  if (star != std::string::npos && route.path.find('/', star + 1) == std::string::npos &&
      route.path.size() > star + 2) {
    route.param = route.path.substr(star + 2);
    CatchAll c{route.path.substr(0, star + 1), std::move(route)};
    catch_alls_.push_back(std::move(c));
    // The sort is stable, so catch-alls with equal prefixes keep their registration order.
    std::stable_sort(catch_alls_.begin(), catch_alls_.end(),
                     [](const CatchAll& a, const CatchAll& b) {
                       return a.prefix.size() > b.prefix.size();
                     });
    return;
  }
  std::string key = route.path;
  // Registering the same static path again replaces the earlier route.
  static_.insert_or_assign(std::move(key), std::move(route));
}

RouteMatch MethodRoutes::Match(std::string_view path) const {
  if (auto it = static_.find(path); it != static_.end()) return {&it->second, {}};
  for (const auto& c : catch_alls_) {
    // Cutting at prefix.size() - 1 keeps the slash: prefix "/files/" on "/files/a/b" gives "/a/b".
    if (path.starts_with(c.prefix)) return {&c.route, path.substr(c.prefix.size() - 1)};
  }
  return {};
}

bool MethodRoutes::SlashVariantMatches(std::string_view path) const {
  if (path.size() > 1 && path.back() == '/') return Match(path.substr(0, path.size() - 1)).route;
  std::string added(path);
  added += '/';
  return Match(added).route != nullptr;
}

MethodRoutes& RouteTable::For(std::string_view method) {
  auto it = methods_.find(method);
  if (it == methods_.end()) it = methods_.emplace(std::string(method), MethodRoutes{}).first;
  return it->second;
}

const MethodRoutes* RouteTable::Find(std::string_view method) const {
  auto it = methods_.find(method);
  return it == methods_.end() ? nullptr : &it->second;
}

}  // namespace engine
