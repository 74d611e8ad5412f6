// The page side of native calls, one per document: a function expression that the engine calls
// with its config (the marker of bridge prompts and the protocol's names by role) before any
// page script runs. It returns the function that `native function` declarations call.
// Everything it uses of the page's global object is taken now: a page that later replaces JSON,
// Reflect, prompt, WeakMap or prototype members does not reach into it. Wire objects have no
// prototype, and arrays are filled by definition, so page setters and toJSON never see them.
(function (config) {
  var G = globalThis, TOP = G === G.top;
  var apply = Reflect.apply, define = Object.defineProperty, create = Object.create;
  var hasOwn = Object.prototype.hasOwnProperty;
  var stringify = JSON.stringify, parse = JSON.parse, prompt = G.prompt, Err = Error;
  var Weak = WeakMap, weakGet = Weak.prototype.get, weakSet = Weak.prototype.set;
  var weakHas = Weak.prototype.has;
  var Registry = typeof FinalizationRegistry === "function" ? FinalizationRegistry : null;
  var register = Registry ? Registry.prototype.register : null;
  var MARK = config.mark, K = config.key, T = config.tag, N = config.number;

  function put(o, k, v) {
    define(o, k, {__proto__: null, value: v, writable: true, enumerable: true, configurable: true});
  }
  function own(o, k) {
    return o !== null && typeof o === "object" && apply(hasOwn, o, [k]) ? o[k] : undefined;
  }
  function wire(tag, value) {
    var o = create(null);
    o[K.tag] = tag;
    if (arguments.length > 1) o[K.value] = value;
    return o;
  }

  // Native values this document holds, by id; ids of those it let go of go back with the next call.
  var ids = new Weak(), released = [];
  var registry = Registry ? new Registry(function (id) { put(released, released.length, id); }) : null;
  function hold(v, id) {
    apply(weakSet, ids, [v, id]);
    if (registry) apply(register, registry, [v, id]);
  }

  function ser(v) {
    if (v === undefined) return wire(T.undefined);
    if (v === null) return wire(T.null);
    switch (typeof v) {
      case "boolean": return wire(T.bool, v);
      case "number":
        if (v === (v | 0) && (v !== 0 || 1 / v > 0)) return wire(T.int, v);
        return wire(T.double, v !== v ? N.nan : v === Infinity ? N.infinity
            : v === -Infinity ? N.negativeInfinity : v === 0 ? N.negativeZero : v);
      case "string": return wire(T.string, v);
      case "object": case "function": {
        var o = wire(T.object);
        if (apply(weakHas, ids, [v])) o[K.id] = apply(weakGet, ids, [v]);
        return o;
      }
      default: return wire(T.undefined);
    }
  }
  function receiver(self) {
    if (self === undefined || self === null) return wire(T.undefined);
    if (self === G) return wire(T.global);
    return ser(self);
  }

  // Rebuilds an answer; seen holds its objects and functions by id, for references back.
  function mat(r, seen) {
    var tag = own(r, K.tag), id = own(r, K.id), v = own(r, K.value);
    switch (tag) {
      case T.null: return null;
      case T.bool: case T.int: case T.string: return v;
      case T.double:
        return v === N.nan ? NaN : v === N.infinity ? Infinity : v === N.negativeInfinity ? -Infinity
            : v === N.negativeZero ? -0 : v;
      case T.reference: return seen[id];
      case T.function: {
        var f = function () {
          var target = create(null);
          target[K.function] = id;
          return call(target, this, arguments);
        };
        define(f, "name", {__proto__: null, value: own(r, K.name)});
        hold(f, id);
        seen[id] = f;
        return f;
      }
      case T.object: {
        var o = {}, members = own(r, K.members);
        hold(o, id);
        seen[id] = o;
        for (var i = 0; i < members.length; i++)
          put(o, own(members[i], K.memberKey), mat(own(members[i], K.value), seen));
        return o;
      }
      case T.exception: throw new Err(v);
      default: return undefined;
    }
  }

  // JSON of a wire object, whatever toJSON members the page gave to prototypes.
  function text(o) {
    return stringify(o, function (k) { return this[k]; });
  }
  // The engine's answer as it came, undefined for none.
  function ask(request) {
    // A plain call: nothing the page can replace comes between the marker and prompt.
    var answer = prompt(MARK, text(request));
    return answer === null || answer === undefined ? undefined : parse(answer);
  }
  function send(request) {
    var answer = ask(request);
    return answer === undefined ? undefined : mat(answer, create(null));
  }

  // The document's token, asked for once: its values are kept under it.
  var doc = null;
  function token() {
    if (doc === null) {
      var request = create(null);
      request[K.open] = true;
      request[K.top] = TOP;
      var answer = send(request);
      if (typeof answer === "string") doc = answer;
    }
    return doc;
  }
  // The developer tools' own documents are the engine's, not the portal's: no native calls there
  // (their page belongs to no browser, and would show a bridge prompt as a dialog).
  var TOOLS = G.location.protocol === "devtools:";
  // A main frame's document asks at once: its token replaces those of the documents before it.
  if (TOP && !TOOLS) try { token(); } catch (e) {}

  function call(target, self, args) {
    if (TOOLS || token() === null) return undefined;
    var list = [];
    for (var i = 0; i < args.length; i++) put(list, i, ser(args[i]));
    target[K.receiver] = receiver(self);
    target[K.arguments] = list;
    for (var tries = 0; ; tries++) {
      target[K.document] = doc;
      if (released.length) {
        target[K.released] = released;
        released = [];
      }
      var answer = ask(target);
      // The engine let this document's table go (or never had it) and made no call: once more
      // with a new table. The ids let go of belonged to the old one.
      if (tries === 0 && own(answer, K.tag) === T.unknownDocument) {
        doc = null;
        if (token() === null) return undefined;
        delete target[K.released];
        continue;
      }
      return answer === undefined ? undefined : mat(answer, create(null));
    }
  }

  return function (extension, name, self, args) {
    var target = create(null);
    target[K.extension] = extension;
    target[K.name] = name;
    return call(target, self, args);
  };
})
