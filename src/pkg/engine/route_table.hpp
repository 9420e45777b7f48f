// The routes of one engine, per method: static paths and paths ending in a
// catch-all element "*name", which takes the rest of the path including its
// leading slash ("/files/*p" matches "/files/a/b" with p = "/a/b").
//
// Built before serving starts and read without locks afterwards.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/engine/context.hpp"

namespace engine {

struct Route {
  std::string path;                 // as registered
  std::string param;                // catch-all name; empty for a static path
  std::vector<Handler> chain;       // global stages at registration + handler
};

struct RouteMatch {
  const Route* route = nullptr;
  std::string_view value;  // the catch-all's value, a view into the path
};

class MethodRoutes {
 public:
  void Add(Route route);
  RouteMatch Match(std::string_view path) const;
  // Whether the path with a trailing slash added, or its trailing slash
  // removed, would match.
  bool SlashVariantMatches(std::string_view path) const;

 private:
  struct CatchAll {
    std::string prefix;  // up to and including the slash before '*'
    Route route;
  };
  std::map<std::string, Route, std::less<>> static_;
  std::vector<CatchAll> catch_alls_;  // longest prefix first
};

class RouteTable {
 public:
  MethodRoutes& For(std::string_view method);
  // nullptr when the method has no route at all.
  const MethodRoutes* Find(std::string_view method) const;

 private:
  std::map<std::string, MethodRoutes, std::less<>> methods_;
};

}  // namespace engine
